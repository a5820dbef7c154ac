#include "support/fake_programs.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vantorix::testing_support {
namespace fs = std::filesystem;

namespace {

void write_file(const fs::path& path, const std::string& text, fs::perms perms) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
  fs::permissions(path, perms);
}

}  // namespace

FakePrograms::FakePrograms() : dir_("vantorix-fakes") {}

void FakePrograms::add_script(const std::string& name, const std::string& body) {
  write_file(file(name), "#!/bin/sh\n" + body + "\n",
             fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

void FakePrograms::add_unrunnable(const std::string& name) {
  write_file(file(name), "#!/bin/sh\nexit 0\n", fs::perms::owner_read | fs::perms::owner_write);
}

void FakePrograms::link_real(const std::string& name) {
  auto real = find_on_path(name);
  if (!real) throw std::runtime_error("no " + name + " on the search path");
  fs::create_symlink(*real, file(name));
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  if (value) {
    ::setenv(name_.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    ::setenv(name_.c_str(), old_->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

std::string read_text_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::optional<fs::path> find_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    auto end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
    std::error_code ec;
    if (!candidate.parent_path().empty() && fs::is_regular_file(candidate, ec)) {
      return fs::absolute(candidate);
    }
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace vantorix::testing_support
