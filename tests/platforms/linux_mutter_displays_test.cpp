// mutter's GetCurrentState reply, as recorded from org.gnome.Mutter.DisplayConfig and read by the
// generic D-Bus reader, turned into displays: scaled, turned, extended and mirrored monitors.
#include "platforms/linux/mutter_displays.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "platforms/linux/dbus_json.h"

namespace vantorix {
namespace {

// One physical monitor: spec, modes (the current one marked), properties.
std::string monitor(const std::string& connector, int w, int h) {
  return R"([[")" + connector + R"(", "MetaProducts Inc.", "MetaMonitor", "0x123456"],)" +
         R"( [[")" + std::to_string(w) + "x" + std::to_string(h) + R"(@60", )" + std::to_string(w) +
         ", " + std::to_string(h) +
         R"(, 60.0, 1.0, [1.0, 2.0], {"is-current": true, "is-preferred": true}],)" +
         R"( ["800x600@60", 800, 600, 60.0, 1.0, [1.0], {}]],)" +
         R"( {"display-name": "Built-in display", "is-builtin": true}])";
}

std::string spec(const std::string& connector) {
  return R"([")" + connector + R"(", "MetaProducts Inc.", "MetaMonitor", "0x123456"])";
}

// x, y, scale, transform, primary, monitors.
std::string logical(int x, int y, double scale, int transform, bool primary,
                    const std::string& monitors) {
  return "[" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(scale) + ", " +
         std::to_string(transform) + ", " + (primary ? "true" : "false") + ", [" + monitors +
         "], {}]";
}

Json reply(const std::string& monitors, const std::string& logicals, int layout_mode = 1) {
  return Json::parse("[7, [" + monitors + "], [" + logicals + R"(], {"layout-mode": )" +
                     std::to_string(layout_mode) + R"(, "supports-mirroring": true}])");
}

struct Case {
  const char* what;
  Json reply;
  std::vector<MonitorEntry> expected;
  int count;
  bool mirrored;
};

TEST(MutterDisplays, RecordedStatesGiveTheLogicalMonitors) {
  const Case cases[] = {
      {"a HiDPI laptop at scale 2 in the logical layout",
       reply(monitor("eDP-1", 2880, 1800), logical(0, 0, 2.0, 0, true, spec("eDP-1"))),
       {{"eDP-1", 0, 0, 1440, 900, true, 1, ""}},
       1,
       false},
      {"the same in the physical layout keeps its pixels",
       reply(monitor("eDP-1", 2880, 1800), logical(0, 0, 2.0, 0, true, spec("eDP-1")), 2),
       {{"eDP-1", 0, 0, 2880, 1800, true, 1, ""}},
       1,
       false},
      {"two extended monitors, the second turned by 90 degrees",
       reply(monitor("eDP-1", 1920, 1080) + ", " + monitor("DP-1", 2560, 1440),
             logical(0, 0, 1.0, 0, true, spec("eDP-1")) + ", " +
                 logical(1920, 0, 1.0, 1, false, spec("DP-1"))),
       {{"eDP-1", 0, 0, 1920, 1080, true, 1, ""}, {"DP-1", 1920, 0, 1440, 2560, false, 1, ""}},
       2,
       false},
      {"mirrored: one logical monitor shown on two monitors",
       reply(monitor("eDP-1", 1920, 1080) + ", " + monitor("HDMI-1", 1920, 1080),
             logical(0, 0, 1.0, 0, true, spec("eDP-1") + ", " + spec("HDMI-1"))),
       {{"eDP-1", 0, 0, 1920, 1080, true, 2, ""}},
       2,
       true},
      {"no logical monitor (all monitors off)",
       reply(monitor("eDP-1", 1920, 1080), ""),
       {},
       0,
       false},
  };
  for (const auto& c : cases) {
    DisplayLayout layout;
    layout.monitors = parse_mutter_state(c.reply);
    EXPECT_EQ(layout.monitors, c.expected) << c.what;
    EXPECT_EQ(layout.count(), c.count) << c.what;
    EXPECT_EQ(layout.mirrored(), c.mirrored) << c.what;
  }
}

TEST(MutterDisplays, OtherShapesThrow) {
  for (const char* text : {R"([])", R"([1, [], {}, {}])", R"([1, [[["a"], [[1]]]], [], {}])",
                           R"([1, [], [[0, 0, 1.0, 0, true, [[]], {}]], {}])", R"("state")"}) {
    EXPECT_THROW(parse_mutter_state(Json::parse(text)), std::runtime_error) << text;
  }
}

// The reply's D-Bus form, built with GetCurrentState's signature, read back by the generic reader.
TEST(MutterDisplays, TheDbusReaderGivesTheShapeTheParserReads) {
  sd_bus* bus = nullptr;
  ASSERT_GE(sd_bus_new(&bus), 0);
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  ASSERT_GE(sd_bus_set_fd(bus, fds[0], fds[0]), 0);
  ASSERT_GE(sd_bus_start(bus), 0);
  sd_bus_message* m = nullptr;
  ASSERT_GE(sd_bus_message_new_method_call(bus, &m, "org.example", "/", "org.example", "Get"), 0);
  int r = sd_bus_message_append(m, "ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv}", 3u,
                                // monitors
                                1, "eDP-1", "Vendor", "Product", "1", 1, "2880x1800@60", 2880, 1800,
                                60.0, 2.0, 2, 1.0, 2.0, 1, "is-current", "b", 1, 1, "is-builtin",
                                "b", 1,
                                // logical monitors
                                1, 0, 0, 2.0, 0u, 1, 1, "eDP-1", "Vendor", "Product", "1", 0,
                                // properties
                                1, "layout-mode", "u", 1u);
  ASSERT_GE(r, 0) << strerror(-r);
  ASSERT_GE(sd_bus_message_seal(m, 1, 0), 0);
  ASSERT_GE(sd_bus_message_rewind(m, 1), 0);
  Json json = dbus_message_json(m);
  EXPECT_EQ(json[1][0][1][0][6], Json::parse(R"({"is-current": true})"));
  EXPECT_EQ(json[2][0][5][0][0], "eDP-1");
  EXPECT_EQ(parse_mutter_state(json),
            (std::vector<MonitorEntry>{{"eDP-1", 0, 0, 1440, 900, true, 1, ""}}));
  sd_bus_message_unref(m);
  // Closed without flushing: the other end of the pair never answers.
  sd_bus_close_unref(bus);
  ::close(fds[1]);
}

}  // namespace
}  // namespace vantorix
