// The real systemd-detect-virt against made-up firmware files: a private mount namespace lays
// its own /sys/class/dmi/id (and hides the kernel's paravirtual clock and /sys/hypervisor) for a
// child process, which runs the whole Linux check and reports its verdict through a pipe.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include "platforms/linux/environment_probe.h"
#include "platforms/linux/program_search.h"

namespace vantorix {
namespace {

struct Outcome {
  bool skipped = false;
  std::string text;  // "detected|vendor" then one evidence line each
};

bool write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text << '\n';
  return static_cast<bool>(out);
}

// Runs the check in a child with these firmware strings; skipped where no mount namespace can
// be made (an unprivileged user, a container without CAP_SYS_ADMIN).
Outcome judge_in_namespace(const std::map<std::string, std::string>& dmi) {
  int fds[2];
  if (::pipe(fds) != 0) return {false, std::string("pipe: ") + std::strerror(errno)};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    auto say = [&](const std::string& text) {
      (void)!::write(fds[1], text.data(), text.size());
      ::_exit(0);
    };
    if (::unshare(CLONE_NEWNS) != 0) say("skip: unshare: " + std::string(std::strerror(errno)));
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      say("skip: private mounts: " + std::string(std::strerror(errno)));
    }
    for (const char* dir : {"/sys/class", "/sys/devices/system/clocksource", "/sys/hypervisor"}) {
      if (::access(dir, F_OK) != 0) continue;
      if (::mount("vantorix-test", dir, "tmpfs", 0, "size=64k") != 0) {
        say("skip: mount over " + std::string(dir) + ": " + std::strerror(errno));
      }
    }
    std::error_code ec;
    std::filesystem::create_directories("/sys/class/dmi/id", ec);
    for (const auto& [name, value] : dmi) {
      if (!write_file("/sys/class/dmi/id/" + name, value)) say("cannot write " + name);
    }
    VirtualMachineVerdict v = linux_virtual_machine(
        run_environment_program, [](const std::string& path) { return read_small_file(path); });
    std::string text = (v.detected ? "yes|" : "no|") + v.vendor.value_or("");
    for (const auto& e : v.evidence) text += "\n" + e;
    say(text);
  }
  ::close(fds[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, std::size_t(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (text.rfind("skip: ", 0) == 0) return {true, text};
  return {false, text};
}

TEST(LinuxDetectVirt, TheRealProgramIsTakenOnlyWhereTheFirmwareAgrees) {
  if (!program_on_path("systemd-detect-virt")) GTEST_SKIP() << "no systemd-detect-virt";
  struct Case {
    const char* what;
    std::map<std::string, std::string> dmi;
    const char* verdict;
  };
  const std::vector<Case> cases = {
      {"physical Oracle server",
       {{"sys_vendor", "Oracle Corporation"},
        {"product_name", "SUN FIRE X4170 M2 SERVER"},
        {"bios_vendor", "American Megatrends Inc."}},
       "no|"},
      {"physical Xenarc machine",
       {{"sys_vendor", "Xenarc Technologies"},
        {"product_name", "1019TSV"},
        {"bios_vendor", "Insyde Corp."}},
       "no|"},
      {"bare-metal cloud host",
       {{"sys_vendor", "Amazon EC2"}, {"product_name", "m5.metal"}, {"bios_vendor", "Amazon EC2"}},
       "no|"},
      {"VirtualBox",
       {{"sys_vendor", "innotek GmbH"},
        {"product_name", "VirtualBox"},
        {"bios_vendor", "innotek GmbH"}},
       "yes|VirtualBox"},
      {"Oracle Cloud",
       {{"sys_vendor", "QEMU"},
        {"product_name", "Standard PC (i440FX + PIIX, 1996)"},
        {"chassis_asset_tag", "OracleCloud.com"}},
       "yes|Oracle Cloud"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome o = judge_in_namespace(c.dmi);
    if (o.skipped) GTEST_SKIP() << o.text;
    std::cout << "[ " << c.what << " ]\n" << o.text << "\n";
    EXPECT_EQ(o.text.substr(0, o.text.find('\n')), c.verdict);
    // Every firmware string is shown; systemd's answer is shown, and said when not taken.
    for (const auto& [name, value] : c.dmi) {
      EXPECT_NE(o.text.find("\n" + name + ": " + value), std::string::npos) << name;
    }
    const std::size_t line = o.text.find("\nsystemd-detect-virt --vm: ");
    ASSERT_NE(line, std::string::npos);
    const std::string said = o.text.substr(line + 1, o.text.find('\n', line + 1) - line - 1);
    if (std::string(c.verdict) == "no|" && said != "systemd-detect-virt --vm: none") {
      EXPECT_NE(said.find("not taken"), std::string::npos) << said;
    }
  }
}

}  // namespace
}  // namespace vantorix
