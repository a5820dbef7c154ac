#pragma once
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platforms/windows/win32_api.h"

namespace vantorix::testing_support {

// An in-memory Win32: named mutexes, an HKEY_CURRENT_USER registry tree, a process snapshot and
// the environment, each able to fail the way the system does.
class FakeWin32Api : public Win32Api {
 public:
  // Win32 error codes the fake reports.
  static constexpr std::uint32_t kFileNotFound = 2;
  static constexpr std::uint32_t kAccessDenied = 5;
  static constexpr std::uint32_t kInvalidHandle = 6;
  static constexpr std::uint32_t kUnsupportedType = 1630;

  MutexResult create_named_mutex(const std::string& name) override;
  void close_handle(Handle handle) override;

  Handle create_key(const std::string& path) override;
  Handle open_key_for_reading(const std::string& path) override;
  void set_string_value(Handle key, const std::string& name, const std::string& data) override;
  std::string query_string_value(Handle key, const std::string& name) override;
  void close_key(Handle key) override;
  void delete_key(const std::string& path) override;

  void for_each_process(
      const std::function<void(std::uint32_t, const std::string&)>& visit) override;
  std::string module_file_name() override;
  std::optional<std::string> environment(const std::string& name) override;
  std::string profile_folder() override;

  // --- set-up and inspection ---
  // Mutex creation fails with this error code (0: succeeds).
  std::uint32_t mutex_error = 0;
  // Open handles per mutex name (case-insensitive, as the system compares them).
  int mutex_handles(const std::string& name) const;

  // Keys (case-insensitive paths) whose creation fails with access denied.
  std::set<std::string> unwritable_keys;
  // A value that is not text (query fails with an unsupported-type error).
  void set_number_value(const std::string& path, const std::string& name, std::uint32_t value);
  // The default or named text value of a key; nothing when the key or value is missing.
  std::optional<std::string> value(const std::string& path, const std::string& name = "") const;
  bool key_exists(const std::string& path) const;
  // Keys opened or created and not closed yet.
  std::size_t open_keys() const { return open_keys_.size(); }

  std::vector<std::pair<std::uint32_t, std::string>> processes;
  bool snapshot_fails = false;
  std::string exe_path = "C:\\Program Files\\Vantorix\\vantorix-agent.exe";
  std::map<std::string, std::string> env;
  std::string profile = "C:\\Users\\student";

 private:
  struct Key {
    std::map<std::string, std::optional<std::string>> values;  // nullopt: a non-text value
  };
  static std::string fold(const std::string& text);
  [[noreturn]] static void fail(std::uint32_t code);

  std::map<std::string, Key> keys_;             // by folded path
  std::map<Handle, std::string> open_keys_;     // handle -> folded path
  std::map<Handle, std::string> open_mutexes_;  // handle -> folded name
  Handle next_handle_ = 0x100;
};

}  // namespace vantorix::testing_support
