#include "support/agent_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/test_paths.h"

extern char** environ;

namespace vantorix::testing_support {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

AgentSandbox::AgentSandbox() {
  std::filesystem::copy_file(testing_support::built_program("vantorix-agent"), binary());
  // The agent looks for its tray helper beside itself.
  const std::filesystem::path tray = testing_support::built_program("vantorix-tray");
  if (!tray.empty()) std::filesystem::copy_file(tray, bin_.path() / "vantorix-tray");
  for (char** e = environ; *e != nullptr; ++e) {
    std::string kv = *e;
    std::size_t eq = kv.find('=');
    if (eq != std::string::npos) env_[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  env_.erase("DISPLAY");
  env_["HOME"] = home().string();
  env_["XDG_CONFIG_HOME"] = (home() / ".config").string();
  env_["XDG_DATA_HOME"] = (home() / ".local/share").string();
}

AgentSandbox::~AgentSandbox() {
  for (auto it = started_.rbegin(); it != started_.rend(); ++it) {
    if (::kill(*it, 0) == 0) {
      ::kill(*it, SIGKILL);
      ::waitpid(*it, nullptr, 0);
    }
  }
}

pid_t AgentSandbox::start(const std::vector<std::string>& args, const std::string& console_name) {
  std::vector<std::string> argv_s{binary().string()};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<std::string> env_s;
  for (const auto& [k, v] : env_) env_s.push_back(k + "=" + v);
  std::vector<char*> argv, envp;
  for (auto& s : argv_s) argv.push_back(s.data());
  argv.push_back(nullptr);
  for (auto& s : env_s) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string out = (bin_dir() / console_name).string();
  const std::optional<std::size_t> fd_limit = open_file_limit_;
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
    }
    int devnull = ::open("/dev/null", O_RDONLY);
    if (devnull >= 0) ::dup2(devnull, 0);
    ::chdir(bin_dir().c_str());
    if (fd_limit) {
      rlimit lim{static_cast<rlim_t>(*fd_limit), static_cast<rlim_t>(*fd_limit)};
      if (::setrlimit(RLIMIT_NOFILE, &lim) != 0) ::_exit(126);
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  started_.push_back(pid);
  return pid;
}

std::optional<int> AgentSandbox::wait_exit(pid_t pid, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      if (WIFSIGNALED(status)) return -WTERMSIG(status);
      return -1;
    }
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void AgentSandbox::interrupt(pid_t pid) { ::kill(pid, SIGINT); }

void AgentSandbox::kill(pid_t pid) {
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

std::string AgentSandbox::console(const std::string& console_name) const {
  return read_file(bin_dir() / console_name);
}

std::string AgentSandbox::log_text() const { return read_file(log_file()); }

bool AgentSandbox::wait_for_console(const std::string& text, std::chrono::milliseconds timeout,
                                    const std::string& console_name) const {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (console(console_name).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return console(console_name).find(text) != std::string::npos;
}

bool AgentSandbox::wait_for_port(int port, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    if (ok) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

}  // namespace vantorix::testing_support
