#include <windows.h>

#include <algorithm>
#include <ctime>
#include <iterator>
#include <stdexcept>

#include "core/security.h"
#include "core/utf8_path.h"
#include "persistence/safe_file.h"
#include "platforms/windows/wide_text.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;

std::runtime_error sys_error(std::string_view what, const fs::path& path, DWORD err) {
  return std::runtime_error(std::string(what) + " " + path_text(path) + ": " +
                            win32_error_text(err));
}

class FileHandle {
 public:
  explicit FileHandle(HANDLE h) : h_(h) {}
  ~FileHandle() {
    if (h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  HANDLE get() const { return h_; }
  // Closes now so that a late write error is seen.
  bool close() {
    BOOL ok = ::CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
    return ok != 0;
  }

 private:
  HANDLE h_;
};

// Errors of a file that another program (an antivirus, a backup or indexing program) holds for
// a moment. They are tried again for about a second and a half before they count.
bool held_elsewhere(DWORD err) {
  return err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION ||
         err == ERROR_ACCESS_DENIED;
}

constexpr DWORD kRetryPausesMillis[] = {20, 40, 80, 160, 200, 200, 200, 200, 200, 200};

// Runs `attempt` (true on success, otherwise false with the error code set) until it succeeds,
// fails otherwise than by a file held elsewhere, or the pauses are used up. ERROR_SUCCESS or the
// last error.
template <typename Attempt>
DWORD retry_while_held(Attempt attempt) {
  for (std::size_t i = 0;; ++i) {
    if (attempt()) return ERROR_SUCCESS;
    const DWORD err = ::GetLastError();
    if (!held_elsewhere(err) || i == std::size(kRetryPausesMillis)) return err;
    ::Sleep(kRetryPausesMillis[i]);
  }
}

std::string local_stamp() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_s(&tm, &t);
  char buf[32];
  std::size_t n = std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return std::string(buf, n);
}

}  // namespace

std::string read_file_bytes(const fs::path& path) {
  std::string bytes;
  const char* failed = "cannot open";
  const DWORD err = retry_while_held([&] {
    bytes.clear();
    failed = "cannot open";
    FileHandle f(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (f.get() == INVALID_HANDLE_VALUE) return false;
    failed = "cannot read";
    char buf[65536];
    for (;;) {
      DWORD n = 0;
      if (!::ReadFile(f.get(), buf, sizeof buf, &n, nullptr)) {
        // Closing the handle may touch the thread's last error.
        const DWORD read_err = ::GetLastError();
        f.close();
        ::SetLastError(read_err);
        return false;
      }
      if (n == 0) return true;
      bytes.append(buf, n);
    }
  });
  if (err != ERROR_SUCCESS) throw sys_error(failed, path, err);
  return bytes;
}

std::string_view temp_file_marker() { return ".tmp-"; }

void replace_file_atomically(const fs::path& target, std::string_view bytes) {
  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  const std::wstring prefix =
      target.filename().wstring() + to_wide(std::string(temp_file_marker()));

  fs::path temp;
  HANDLE raw = INVALID_HANDLE_VALUE;
  for (int attempt = 0; raw == INVALID_HANDLE_VALUE; ++attempt) {
    temp = dir / (prefix + to_wide(random_hex(8)));
    raw = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    DWORD err = ::GetLastError();
    if (raw == INVALID_HANDLE_VALUE && (err != ERROR_FILE_EXISTS || attempt >= 16)) {
      throw sys_error("cannot create", temp, err);
    }
  }
  FileHandle f(raw);
  try {
    while (!bytes.empty()) {
      DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
      DWORD written = 0;
      if (!::WriteFile(f.get(), bytes.data(), chunk, &written, nullptr)) {
        throw sys_error("cannot write", temp, ::GetLastError());
      }
      bytes.remove_prefix(written);
    }
    if (!::FlushFileBuffers(f.get())) throw sys_error("cannot flush", temp, ::GetLastError());
    if (!f.close()) throw sys_error("cannot write", temp, ::GetLastError());
    const DWORD err = retry_while_held([&] {
      return ::MoveFileExW(temp.c_str(), target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
    });
    if (err != ERROR_SUCCESS) throw sys_error("cannot replace", target, err);
  } catch (...) {
    if (f.get() != INVALID_HANDLE_VALUE) f.close();
    // A scanner may be looking at the new file just now.
    retry_while_held([&] { return ::DeleteFileW(temp.c_str()) != FALSE; });
    throw;
  }
}

fs::path set_aside_file(const fs::path& path) {
  const std::wstring base = path.wstring() + L".bad-" + to_wide(local_stamp());
  for (int n = 1; n <= 1000; ++n) {
    fs::path candidate = n == 1 ? base : base + L"-" + std::to_wstring(n);
    // Without MOVEFILE_REPLACE_EXISTING an existing file is never replaced.
    const DWORD err = retry_while_held([&] {
      return ::MoveFileExW(path.c_str(), candidate.c_str(), MOVEFILE_WRITE_THROUGH) != FALSE;
    });
    if (err == ERROR_SUCCESS) return candidate;
    if (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS) continue;
    throw sys_error("cannot rename", path, err);
  }
  throw std::runtime_error("no free name to set aside " + path_text(path));
}

}  // namespace vantorix
