#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace vantorix::testing_support {

// A folder of stand-in programs. With UsePathOnly it is the whole search path, so a program
// that was not added counts as missing.
class FakePrograms {
 public:
  FakePrograms();

  // A /bin/sh script named `name` running `body`.
  void add_script(const std::string& name, const std::string& body);
  // A file named `name` that may not be executed.
  void add_unrunnable(const std::string& name);
  // A link to the real program of that name on the current search path (call it before
  // UsePathOnly), for scripts that need it.
  void link_real(const std::string& name);

  const std::filesystem::path& dir() const { return dir_.path(); }
  // A path inside the folder, for files the scripts write (markers, recorded arguments).
  std::filesystem::path file(const std::string& name) const { return dir_.path() / name; }

 private:
  TempDir dir_;
};

// Sets (or with nothing, unsets) an environment variable until destroyed.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// PATH is exactly the fake folder until destroyed.
class UsePathOnly {
 public:
  explicit UsePathOnly(const FakePrograms& programs) : env_("PATH", programs.dir().string()) {}

 private:
  ScopedEnv env_;
};

// The whole content of a file ("" when it cannot be read).
std::string read_text_file(const std::filesystem::path& path);

// The real program's full path on the search path, or nothing.
std::optional<std::filesystem::path> find_on_path(const std::string& name);

}  // namespace vantorix::testing_support
