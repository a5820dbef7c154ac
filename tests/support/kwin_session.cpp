#include "support/kwin_session.h"

#include <sys/stat.h>

#include <chrono>
#include <stdexcept>

#include "platforms/process_runner.h"
#include "support/fake_programs.h"

namespace vantorix::testing_support {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::optional<std::string> kwin_unavailable() {
  for (const char* tool : {"kwin_wayland", "dbus-daemon", "busctl"}) {
    if (!find_on_path(tool)) return std::string(tool) + " is not installed";
  }
  return std::nullopt;
}

KwinSession::KwinSession() {
  const fs::path dir = runtime_.path();
  ::chmod(dir.c_str(), 0700);
  runtime_dir_ = dir.string();
  bus_address_ = "unix:path=" + (dir / "bus").string();
  env_ = {{"PATH", "/usr/local/bin:/usr/bin:/bin"},
          {"HOME", dir.string()},
          {"XDG_RUNTIME_DIR", dir.string()},
          {"XDG_CONFIG_HOME", (dir / "config").string()},
          {"DBUS_SESSION_BUS_ADDRESS", bus_address_},
          {"KWIN_COMPOSE", "Q"}};  // QPainter: no GPU needed

  bus_ = std::make_unique<ChildProcess>(
      "/usr/bin/env", command({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                               "--address=" + bus_address_}));
  if (!wait_until([&] { return fs::exists(dir / "bus"); })) {
    throw std::runtime_error("the private D-Bus did not come up");
  }
  // The copy drops the file capability (cap_sys_resource) that keeps it from starting in a
  // container; its name still ends in kwin_wayland, which KWin looks for.
  const fs::path kwin = dir / "kwin_wayland";
  fs::copy_file(*find_on_path("kwin_wayland"), kwin);
  kwin_ = std::make_unique<ChildProcess>(
      "/usr/bin/env",
      command({kwin.string(), "--virtual", "--no-lockscreen", "--no-global-shortcuts",
               "--no-kactivities", "--socket", socket_, "--width", "1280", "--height", "800"}));
  env_["WAYLAND_DISPLAY"] = socket_;
  const bool up = wait_until(
      [&] {
        return kwin_->running() && fs::exists(dir / socket_) && script_loaded("none").has_value();
      },
      60s);
  if (!up) throw std::runtime_error("headless KWin did not come up");
}

KwinSession::~KwinSession() {
  for (auto it = clients_.rbegin(); it != clients_.rend(); ++it) (*it)->stop();
  if (kwin_) kwin_->stop();
  if (bus_) bus_->stop();
}

std::vector<std::string> KwinSession::command(const std::vector<std::string>& argv) const {
  // env -i: KWin and its clients see this session only, not the desktop the tests run in.
  std::vector<std::string> out = {"env", "-i"};
  for (const auto& [name, value] : env_) out.push_back(name + "=" + value);
  out.insert(out.end(), argv.begin(), argv.end());
  return out;
}

pid_t KwinSession::start_client(const std::vector<std::string>& argv) {
  std::vector<std::string> with_platform = {"env", "QT_QPA_PLATFORM=wayland"};
  with_platform.insert(with_platform.end(), argv.begin(), argv.end());
  clients_.push_back(std::make_unique<ChildProcess>("/usr/bin/env", command(with_platform)));
  return clients_.back()->pid();
}

std::optional<bool> KwinSession::script_loaded(const std::string& plugin) const {
  RunResult r = run_program({"busctl", "--address=" + bus_address_, "call", "org.kde.KWin",
                             "/Scripting", "org.kde.kwin.Scripting", "isScriptLoaded", "s", plugin},
                            5s);
  if (!r.ok()) return std::nullopt;
  if (r.output.rfind("b true", 0) == 0) return true;
  if (r.output.rfind("b false", 0) == 0) return false;
  return std::nullopt;
}

}  // namespace vantorix::testing_support
