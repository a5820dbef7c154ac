// When wl-paste may read the clipboard: only where the compositor offers a data-control
// protocol that the installed wl-clipboard speaks (else it maps a focused window every read).
#include "platforms/linux/wayland_data_control.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "support/fake_programs.h"

namespace vantorix {
namespace {

using namespace std::chrono_literals;

TEST(WaylandDataControl, TheProtocolMustBeOfferedAndSpoken) {
  const std::vector<std::string> wlr = {"wl_compositor", "zwlr_data_control_manager_v1"};
  const std::vector<std::string> ext = {"wl_compositor", "ext_data_control_manager_v1"};
  const std::vector<std::string> none = {"wl_compositor", "wl_data_device_manager",
                                         "zwp_primary_selection_device_manager_v1"};
  struct Case {
    const char* what;
    std::vector<std::string> globals;
    const char* version;
    bool expected;
  } cases[] = {
      {"sway or Plasma 5 with Debian 12's wl-clipboard", wlr, "wl-clipboard 2.1.0\nCopyright",
       true},
      {"a compositor with ext only and an old wl-clipboard", ext, "wl-clipboard 2.1.0\n", false},
      {"ext with wl-clipboard 2.2", ext, "wl-clipboard 2.2.1\n", true},
      {"ext with wl-clipboard 10.0", ext, "wl-clipboard 10.0\n", true},
      {"mutter: no data control at all", none, "wl-clipboard 2.2.1\n", false},
      {"wl-paste that does not say its version", wlr, "wl-paste: unknown option\n", false},
      {"a version without a minor part", wlr, "wl-clipboard 2\n", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wl_paste_reads_without_window(c.globals, c.version), c.expected) << c.what;
  }
}

TEST(WaylandDataControl, NoCompositorIsAnErrorAndNotAWait) {
  testing_support::TempDir runtime;
  testing_support::ScopedEnv dir("XDG_RUNTIME_DIR", runtime.path().string());
  testing_support::ScopedEnv display("WAYLAND_DISPLAY", "wayland-absent");
  EXPECT_THROW(wayland_globals(1s), std::runtime_error);
  DesktopSession session;
  session.kind = DesktopSession::Kind::wayland;
  EXPECT_FALSE(session_has_wayland_data_control(session));
  session.kind = DesktopSession::Kind::x11;
  EXPECT_FALSE(session_has_wayland_data_control(session));
}

// A socket that takes the connection but never answers: the probe gives up at its time-out.
TEST(WaylandDataControl, ASilentCompositorEndsTheProbe) {
  testing_support::TempDir runtime;
  const std::string path = (runtime.path() / "wayland-silent").string();
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  ASSERT_EQ(::listen(fd, 4), 0);
  testing_support::ScopedEnv display("WAYLAND_DISPLAY", path);
  try {
    wayland_globals(200ms);
    ADD_FAILURE() << "a compositor that never answers gave a list";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "the Wayland compositor did not answer in time");
  }
  ::close(fd);
}

}  // namespace
}  // namespace vantorix
