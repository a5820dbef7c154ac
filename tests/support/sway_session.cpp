#include "support/sway_session.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>

#include "platforms/process_runner.h"
#include "support/fake_programs.h"

namespace vantorix::testing_support {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kUser = "vantorix-wayland";

// The unprivileged user's ids, made with useradd the first time.
std::pair<unsigned, unsigned> wayland_user() {
  if (::getpwnam(kUser) == nullptr) {
    RunResult r = run_program(
        {"useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", kUser}, 30s);
    if (!r.ok()) throw std::runtime_error(std::string("cannot create the user ") + kUser);
  }
  const passwd* pw = ::getpwnam(kUser);
  if (pw == nullptr) throw std::runtime_error(std::string("no user ") + kUser);
  return {pw->pw_uid, pw->pw_gid};
}

}  // namespace

std::optional<std::string> sway_unavailable() {
  for (const char* tool : {"sway", "swaymsg", "foot", "wl-copy", "wl-paste"}) {
    if (!find_on_path(tool)) return std::string(tool) + " is not installed";
  }
  if (::geteuid() == 0 && !find_on_path("setpriv")) return "setpriv is not installed";
  return std::nullopt;
}

SwaySession::SwaySession() {
  const fs::path dir = runtime_.path();
  fs::path config = dir / "config";
  // No XWayland: the X clients of the tests belong to the X desktop the tests run in.
  std::ofstream(config) << "xwayland disable\n";
  if (::geteuid() == 0) {
    user_ = wayland_user();
    for (const fs::path& p : {dir, config}) {
      if (::chown(p.c_str(), user_->first, user_->second) != 0) {
        throw std::runtime_error("cannot hand " + p.string() + " to " + kUser);
      }
    }
  }
  ::chmod(dir.c_str(), 0700);
  env_ = {{"PATH", "/usr/local/bin:/usr/bin:/bin"}, {"HOME", dir.string()},
          {"XDG_RUNTIME_DIR", dir.string()},        {"WLR_BACKENDS", "headless"},
          {"WLR_LIBINPUT_NO_DEVICES", "1"},         {"WLR_RENDERER", "pixman"}};
  started_.push_back(std::make_unique<ChildProcess>(
      "/usr/bin/env", client_command({"sway", "--config", config.string()})));

  const bool up = wait_until([&] {
    if (!started_.front()->running()) return false;
    for (const auto& entry : fs::directory_iterator(dir)) {
      std::string name = entry.path().filename().string();
      if (!entry.is_socket()) continue;
      if (name.rfind("wayland-", 0) == 0) wayland_socket_ = entry.path().string();
      if (name.rfind("sway-ipc.", 0) == 0) sway_socket_ = entry.path().string();
    }
    return !wayland_socket_.empty() && !sway_socket_.empty();
  });
  if (!up) throw std::runtime_error("headless sway did not come up");
  env_["WAYLAND_DISPLAY"] = wayland_socket_;
  env_["SWAYSOCK"] = sway_socket_;
  // Answers on its IPC socket once it has finished starting.
  if (!wait_until([&] { return swaymsg({"-t", "get_version"}).has_value(); })) {
    throw std::runtime_error("sway does not answer on its IPC socket");
  }
}

SwaySession::~SwaySession() {
  for (auto it = started_.rbegin(); it != started_.rend(); ++it) (*it)->stop();
}

std::vector<std::string> SwaySession::client_command(const std::vector<std::string>& argv) const {
  // env -i: the clients see this compositor only, not the desktop the tests run in.
  std::vector<std::string> command = {"env", "-i"};
  for (const auto& [name, value] : env_) command.push_back(name + "=" + value);
  if (user_) {
    command.insert(command.end(), {"setpriv", "--reuid=" + std::to_string(user_->first),
                                   "--regid=" + std::to_string(user_->second), "--clear-groups"});
  }
  command.insert(command.end(), argv.begin(), argv.end());
  return command;
}

void SwaySession::start_client(const std::vector<std::string>& argv) {
  started_.push_back(std::make_unique<ChildProcess>("/usr/bin/env", client_command(argv)));
}

std::optional<std::string> SwaySession::swaymsg(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {"swaymsg", "--socket", sway_socket_};
  argv.insert(argv.end(), args.begin(), args.end());
  RunResult r = run_program(argv, 5s);
  if (!r.ok()) return std::nullopt;
  return r.output;
}

}  // namespace vantorix::testing_support
