#pragma once
#include <stdexcept>
#include <string>

namespace vantorix {

// "[Errno N] text" on POSIX, "[WinError N] text" for a Winsock error: the form of an
// operating-system error in log lines.
std::string os_error_text(int err);

// An operating-system (socket) error.
class OsError : public std::runtime_error {
 public:
  explicit OsError(int err) : std::runtime_error(os_error_text(err)), code_(err) {}
  int code() const { return code_; }

 private:
  int code_;
};

}  // namespace vantorix
