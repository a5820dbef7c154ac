#include "platforms/run_failure.h"

namespace vantorix {

std::string run_failure(const std::string& program, const RunResult& r) {
  using Status = RunResult::Status;
  switch (r.status) {
    case Status::missing:
      return program + " not found";
    case Status::timed_out:
      return program + " timed out";
    case Status::exited:
      if (r.exit_code == 0) return "";
      return program + " exited with status " + std::to_string(r.exit_code);
    case Status::failed:
    case Status::stopped:
      break;
  }
  return program + " could not run: " + r.error;
}

}  // namespace vantorix
