#include "platforms/desktop_coverage.h"

namespace vantorix {

Json coverage_record(const DesktopCoverage& coverage) {
  Json record = Json::object();
  record["session"] = coverage.session;
  record["compositor"] = coverage.compositor ? Json(*coverage.compositor) : Json(nullptr);
  record["windows"] = coverage.windows;
  record["clipboard"] = coverage.clipboard;
  record["processes"] = coverage.processes;
  return record;
}

}  // namespace vantorix
