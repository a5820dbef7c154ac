// The vantorix:// scheme end to end with the real desktop tools: vantorix-protocol registers it
// in a sandboxed home, xdg-open launches the agent with a session, and a second xdg-open hands
// its token to the agent that runs. Run inside scripts/desktop-session; without DISPLAY every
// test is skipped.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/settings.h"
#include "core/json.h"
#include "support/agent_process.h"
#include "support/child_process.h"
#include "support/fake_programs.h"
#include "support/raw_http.h"
#include "support/test_paths.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::AgentSandbox;
using testing_support::find_on_path;
using testing_support::http_request;
using testing_support::read_file;
using testing_support::wait_until;

using Env = std::map<std::string, std::string>;

// Generous bounds for a loaded machine; nothing here measures time.
constexpr auto kToolLimit = 60s;
constexpr auto kAgentLimit = 30s;

// A program started with exactly `env`, standard output and error appended to `log`. Killed
// by its pid when this object goes while it still runs.
class Launched {
 public:
  Launched(const std::vector<std::string>& argv, const Env& env, const fs::path& log) {
    std::vector<std::string> env_s;
    for (const auto& [k, v] : env) env_s.push_back(k + "=" + v);
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (auto& e : env_s) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      if (fd >= 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
      }
      int devnull = ::open("/dev/null", O_RDONLY);
      if (devnull >= 0) ::dup2(devnull, 0);
      ::execvpe(args[0], args.data(), envp.data());
      ::_exit(127);
    }
  }
  ~Launched() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Launched(const Launched&) = delete;
  Launched& operator=(const Launched&) = delete;

  bool started() const { return pid_ > 0; }

  // The exit status once the program ended within `limit` (minus the signal when killed).
  std::optional<int> wait(std::chrono::milliseconds limit) {
    std::optional<int> result;
    wait_until(
        [&] {
          int status = 0;
          if (reaped_ || ::waitpid(pid_, &status, WNOHANG) != pid_) return false;
          reaped_ = true;
          result = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
          return true;
        },
        limit);
    return result;
  }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
};

// The agent that a launcher started, known by the pid in its lock file. It is stopped (by that
// pid, and only while the pid still runs the sandbox's binary) when this object goes.
class LaunchedAgent {
 public:
  explicit LaunchedAgent(const AgentSandbox& sandbox) : sandbox_(sandbox) {}
  ~LaunchedAgent() {
    if (pid_ <= 0 || !is_ours()) return;
    ::kill(pid_, SIGKILL);
    wait_until([&] { return testing_support::process_ended(pid_); }, kAgentLimit);
  }
  LaunchedAgent(const LaunchedAgent&) = delete;
  LaunchedAgent& operator=(const LaunchedAgent&) = delete;

  // Waits until the lock file names a running copy of the sandbox's agent and it answers.
  bool wait_until_serving() {
    wait_until(
        [&] {
          pid_ = std::atoi(read_file(sandbox_.home() / ".vantorix_agent.lock").c_str());
          return pid_ > 0 && is_ours();
        },
        kAgentLimit);
    return is_ours() && AgentSandbox::wait_for_port(PORT, kAgentLimit);
  }

  // Ctrl+C, as at the console; true when the process ended within the limit.
  bool interrupt_and_wait() {
    if (pid_ <= 0 || !is_ours()) return false;
    ::kill(pid_, SIGINT);
    return wait_until([&] { return testing_support::process_ended(pid_); }, kAgentLimit);
  }

  bool is_ours() const {
    if (pid_ <= 0 || testing_support::process_ended(pid_)) return false;
    std::error_code ec;
    return fs::equivalent(fs::path("/proc") / std::to_string(pid_) / "exe", sandbox_.binary(), ec);
  }

 private:
  const AgentSandbox& sandbox_;
  pid_t pid_ = -1;
};

Json status_reply() {
  try {
    auto reply = http_request(PORT, "GET", "/status");
    if (reply.status == 200) return reply.json();
  } catch (const std::exception&) {
  }
  return nullptr;
}

// How xdg-open reaches the handler, chosen by the desktop it believes it runs in.
struct Route {
  const char* name;
  const char* desktop;  // XDG_CURRENT_DESKTOP for xdg-open and xdg-mime
  const char* needs;    // a program the route needs, or null
  bool launcher_waits;  // whether xdg-open stays until the launched agent ends
};

void PrintTo(const Route& route, std::ostream* out) { *out << route.name; }

constexpr Route kGenericRoute{"generic", "X-Generic", nullptr, true};

class UrlSchemeDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testing_support::built_program("vantorix-protocol").empty()) {
      GTEST_SKIP() << "built without the desktop components (VANTORIX_WITH_DESKTOP)";
    }
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
      GTEST_SKIP() << "DISPLAY is not set: run the desktop tests inside scripts/desktop-session";
    }
    for (const char* tool : {"xdg-open", "xdg-mime", "update-desktop-database"}) {
      if (!find_on_path(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    ASSERT_FALSE(AgentSandbox::wait_for_port(PORT, 300ms))
        << "another program already answers on port " << PORT;
    // The tool registers the agent that sits beside it.
    fs::copy_file(testing_support::built_program("vantorix-protocol"),
                  sandbox_.bin_dir() / "vantorix-protocol");
    sandbox_.env()["DISPLAY"] = display;
  }

  // The sandbox's environment as a desktop session of kind `route` would give it. xdg-utils
  // picks its method from XDG_CURRENT_DESKTOP before any other hint; when it finds no handler
  // it tries the browsers in $BROWSER or a list of well-known ones, so `false` stands in for
  // them and a broken registration fails instead of opening a real browser.
  Env env_for(const Route& route) {
    Env env = sandbox_.env();
    env.erase("XDG_UTILS_DEBUG_LEVEL");
    env["BROWSER"] = "false";
    env["XDG_CURRENT_DESKTOP"] = route.desktop;
    // gio and the launched agents keep their caches in the sandbox too.
    env["XDG_CACHE_HOME"] = (sandbox_.home() / ".cache").string();
    env["XDG_STATE_HOME"] = (sandbox_.home() / ".local/state").string();
    return env;
  }

  // Runs a short command; its exit status (nothing on time-out) and its output.
  std::pair<std::optional<int>, std::string> run(const std::vector<std::string>& argv,
                                                 const Route& route = kGenericRoute) {
    const fs::path log = sandbox_.bin_dir() / ("run-" + std::to_string(++runs_) + ".txt");
    Launched command(argv, env_for(route), log);
    auto status = command.wait(kToolLimit);
    return {status, read_file(log)};
  }

  std::string protocol_tool() const { return (sandbox_.bin_dir() / "vantorix-protocol").string(); }

  void register_scheme() {
    auto [status, output] = run({protocol_tool(), "register"});
    ASSERT_EQ(status, std::optional<int>(0)) << output;
    ASSERT_NE(output.find("  Protocol 'vantorix://' registered"), std::string::npos) << output;
  }

  AgentSandbox sandbox_;
  int runs_ = 0;
};

TEST_F(UrlSchemeDesktopTest, RegistrationMakesTheAgentTheSchemesDefaultHandler) {
  ASSERT_NO_FATAL_FAILURE(register_scheme());

  const std::string entry =
      read_file(sandbox_.home() / ".local/share/applications" / "vantorix-agent.desktop");
  EXPECT_NE(entry.find("\nExec=" + sandbox_.binary().string() + " %u\n"), std::string::npos)
      << entry;
  auto [query_status, handler] = run({"xdg-mime", "query", "default", "x-scheme-handler/vantorix"});
  EXPECT_EQ(query_status, std::optional<int>(0));
  EXPECT_EQ(handler, "vantorix-agent.desktop\n");
  auto [check_status, check] = run({protocol_tool(), "check"});
  EXPECT_EQ(check_status, std::optional<int>(0));
  EXPECT_EQ(check, "Protocol 'vantorix://': Registered\n");

  auto [unregister_status, unregistered] = run({protocol_tool(), "unregister"});
  EXPECT_EQ(unregister_status, std::optional<int>(0)) << unregistered;
  EXPECT_FALSE(fs::exists(sandbox_.home() / ".local/share/applications/vantorix-agent.desktop"));
  EXPECT_EQ(run({protocol_tool(), "check"}).second, "Protocol 'vantorix://': Not registered\n");
}

class UrlSchemeLaunchTest : public UrlSchemeDesktopTest,
                            public ::testing::WithParamInterface<Route> {};

TEST_P(UrlSchemeLaunchTest, LinkStartsTheAgentAndASecondLinkHandsItTheNewToken) {
  const Route& route = GetParam();
  if (route.needs != nullptr && !find_on_path(route.needs)) {
    GTEST_SKIP() << route.needs << " is not installed";
  }
  ASSERT_NO_FATAL_FAILURE(register_scheme());

  const fs::path first_log = sandbox_.bin_dir() / "xdg-open-first.txt";
  Launched first({"xdg-open", "vantorix://start?session_token=abc"}, env_for(route), first_log);
  ASSERT_TRUE(first.started());
  LaunchedAgent agent(sandbox_);
  ASSERT_TRUE(agent.wait_until_serving())
      << "xdg-open started no agent: " << read_file(first_log) << sandbox_.log_text();
  if (!route.launcher_waits) {
    EXPECT_EQ(first.wait(kToolLimit), std::optional<int>(0)) << read_file(first_log);
  }

  Json status = status_reply();
  EXPECT_EQ(status["exam_active"], true) << status.dump();
  EXPECT_EQ(status["session_token"], "abc") << status.dump();

  const fs::path second_log = sandbox_.bin_dir() / "xdg-open-second.txt";
  Launched second({"xdg-open", "vantorix://start?session_token=def"}, env_for(route), second_log);
  EXPECT_EQ(second.wait(kToolLimit), std::optional<int>(0)) << read_file(second_log);
  // Through gio the second agent runs detached: its forward may land after xdg-open returned.
  wait_until([] { return status_reply()["session_token"] == "def"; }, kAgentLimit);
  status = status_reply();
  EXPECT_EQ(status["exam_active"], true) << status.dump();
  EXPECT_EQ(status["session_token"], "def") << status.dump();
  EXPECT_TRUE(agent.is_ours()) << "the first agent is gone";
  // The second launch found the first agent and handed the link over.
  const std::string forwarded = "  Warning: Agent already running on port " + std::to_string(PORT);
  EXPECT_NE(sandbox_.log_text().find(forwarded), std::string::npos) << sandbox_.log_text();

  EXPECT_TRUE(agent.interrupt_and_wait()) << sandbox_.log_text();
  if (route.launcher_waits) {
    // xdg-open passes on the status of the agent it ran: the orderly shutdown's 0.
    EXPECT_EQ(first.wait(kToolLimit), std::optional<int>(0)) << read_file(first_log);
  }
}

INSTANTIATE_TEST_SUITE_P(
    UrlScheme, UrlSchemeLaunchTest,
    // The generic route has xdg-open look the handler up with xdg-mime and run its Exec line;
    // the GNOME route hands the link to gio, which launches the desktop entry detached.
    ::testing::Values(kGenericRoute, Route{"gio", "GNOME", "gio", false}),
    [](const ::testing::TestParamInfo<Route>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantorix
