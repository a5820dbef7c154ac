// Display listings of xrandr, sway and Hyprland, as those programs print them.
#include "platforms/linux/display_parsing.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace vantorix {
namespace {

DisplayLayout layout_of(std::vector<MonitorEntry> monitors) {
  DisplayLayout l;
  l.monitors = std::move(monitors);
  l.source = "test";
  return l;
}

TEST(XrandrMonitors, ExtendedMirroredAndCombined) {
  auto two = parse_xrandr_monitors(
      "Monitors: 2\n"
      " 0: +*eDP-1 1920/344x1080/194+0+0  eDP-1\n"
      " 1: +HDMI-1 2560/597x1440/336+1920+0  HDMI-1\n");
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0], (MonitorEntry{"eDP-1", 0, 0, 1920, 1080, true, 1, ""}));
  EXPECT_EQ(two[1], (MonitorEntry{"HDMI-1", 1920, 0, 2560, 1440, false, 1, ""}));
  EXPECT_EQ(layout_of(two).count(), 2);
  EXPECT_FALSE(layout_of(two).mirrored());

  // `xrandr --output HDMI-1 --same-as eDP-1`: both monitors at the same place and size.
  auto same = parse_xrandr_monitors(
      "Monitors: 2\n"
      " 0: +*eDP-1 1920/344x1080/194+0+0  eDP-1\n"
      " 1: +HDMI-1 1920/531x1080/299+0+0  HDMI-1\n");
  EXPECT_TRUE(layout_of(same).mirrored());

  // One monitor over two outputs (`xrandr --setmonitor`), and a negative offset: before the
  // CRTCs are known, each listed output counts.
  const char* wall =
      "Monitors: 2\n"
      " 0: *Wall 3840/700x1080/200+0+0  DP-1 DP-2\n"
      " 1: +VGA-1 1024/300x768/200+-1024+0  VGA-1\n";
  auto fed = parse_xrandr_monitors(wall);
  ASSERT_EQ(fed.size(), 2u);
  EXPECT_EQ(fed[0].outputs, 2);
  EXPECT_EQ(fed[1].x, -1024);
  EXPECT_EQ(layout_of(fed).count(), 3);
}

TEST(XrandrMonitors, OutputsAreMirroredOnlyWhenTheyShareACrtc) {
  struct Case {
    const char* what;
    const char* monitors;
    std::map<std::string, std::string> crtcs;
    int count;
    bool mirrored;
  };
  const std::vector<Case> cases = {
      {"a video wall: one monitor over two outputs on their own CRTCs",
       "Monitors: 2\n 0: *Wall 3840/700x1080/200+0+0  DP-1 DP-2\n"
       " 1: +VGA-1 1024/300x768/200+-1024+0  VGA-1\n",
       {{"DP-1", "0"}, {"DP-2", "1"}, {"VGA-1", "2"}},
       2,
       false},
      {"a tiled 5K screen (Xorg's Auto-Monitor)",
       "Monitors: 1\n 0: +*DP-1~1 5120/597x2880/336+0+0  DP-1 DP-2\n",
       {{"DP-1", "0"}, {"DP-2", "1"}},
       1,
       false},
      {"an 8K screen over four tiles",
       "Monitors: 1\n 0: +*DP-1~1 7680/700x4320/390+0+0  DP-1 DP-2 DP-3 DP-4\n",
       {{"DP-1", "0"}, {"DP-2", "1"}, {"DP-3", "2"}, {"DP-4", "3"}},
       1,
       false},
      {"two outputs on one CRTC: a mirror",
       "Monitors: 1\n 0: +*Clone 1920/344x1080/194+0+0  eDP-1 HDMI-1\n",
       {{"eDP-1", "0"}, {"HDMI-1", "0"}},
       2,
       true},
      {"tiles and a clone of one tile's CRTC",
       "Monitors: 1\n 0: +*M 5120/597x2880/336+0+0  DP-1 DP-2 HDMI-1\n",
       {{"DP-1", "0"}, {"DP-2", "1"}, {"HDMI-1", "0"}},
       2,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DisplayLayout l = layout_of(parse_xrandr_monitors(c.monitors, c.crtcs));
    EXPECT_EQ(l.count(), c.count);
    EXPECT_EQ(l.mirrored(), c.mirrored);
  }
}

TEST(XrandrMonitors, CrtcsFromTheVerboseListing) {
  auto crtcs = parse_xrandr_crtcs(
      "Screen 0: minimum 320 x 200, current 5120 x 2880, maximum 16384 x 16384\n"
      "DP-1 connected primary 2560x2880+0+0 (0x48) normal (normal left inverted right x axis y "
      "axis) 300mm x 340mm\n"
      "\tIdentifier: 0x42\n\tTimestamp:  1234\n\tSubpixel:   unknown\n"
      "\tCRTC:       0\n\tCRTCs:      0 1 2\n\tTransform:  1.000000 0.000000 0.000000\n"
      "\tTILE: 1 0 0 2 1 0 0 2560 2880\n"
      "  2560x2880 (0x48) 483.000MHz +HSync -VSync *current +preferred\n"
      "        h: width  2560 start 2608 end 2640 total 2720 skew    0 clock 177.57KHz\n"
      "DP-2 connected 2560x2880+2560+0 (0x48) normal (normal) 300mm x 340mm\n"
      "\tCRTC:       1\n\tCRTCs:      0 1 2\n"
      "HDMI-1 disconnected (normal left inverted right x axis y axis)\n"
      "\tCRTCs:      0 1 2\n");
  EXPECT_EQ(crtcs, (std::map<std::string, std::string>{{"DP-1", "0"}, {"DP-2", "1"}}));
  EXPECT_TRUE(parse_xrandr_crtcs("").empty());
  // Xvfb's single screen.
  auto xvfb = parse_xrandr_monitors("Monitors: 1\n 0: +*screen 1280/338x1024/270+0+0  screen\n");
  ASSERT_EQ(xvfb.size(), 1u);
  EXPECT_EQ(xvfb[0].name, "screen");
}

TEST(XrandrMonitors, UnreadableTextThrows) {
  for (const char* text : {"", "Can't open display\n", "Monitors: 1\n 0: +*eDP-1 bogus  eDP-1\n",
                           "Monitors: 1\n 0: +* 1920/1x1080/1+0+0  eDP-1\n"}) {
    EXPECT_THROW(parse_xrandr_monitors(text), std::runtime_error) << text;
  }
}

TEST(SwayOutputs, ActiveOutputsWithTheirRectangles) {
  auto outputs = parse_sway_outputs(R"([
    {"id": 3, "type": "output", "name": "HEADLESS-1", "active": true, "primary": false,
     "rect": {"x": 0, "y": 0, "width": 1280, "height": 720}, "focused": true},
    {"id": 7, "type": "output", "name": "HEADLESS-2", "active": true, "primary": false,
     "rect": {"x": 1280, "y": 0, "width": 800, "height": 600}},
    {"name": "HDMI-A-1", "active": false, "rect": {"x": 0, "y": 0, "width": 0, "height": 0}}
  ])");
  ASSERT_EQ(outputs.size(), 2u);
  EXPECT_EQ(outputs[1], (MonitorEntry{"HEADLESS-2", 1280, 0, 800, 600, false, 1, ""}));
  EXPECT_FALSE(layout_of(outputs).mirrored());
  outputs[1].x = 0;
  outputs[1].width = 1280;
  outputs[1].height = 720;
  EXPECT_TRUE(layout_of(outputs).mirrored());
  EXPECT_THROW(parse_sway_outputs("{\"not\": \"a list\"}"), std::runtime_error);
  EXPECT_THROW(parse_sway_outputs("[{"), std::runtime_error);
}

TEST(HyprlandMonitors, MirrorOfNamesTheSource) {
  auto monitors = parse_hyprland_monitors(R"([
    {"id": 0, "name": "eDP-1", "width": 2880, "height": 1800, "x": 0, "y": 0, "scale": 1.75,
     "focused": true, "disabled": false, "mirrorOf": "none"},
    {"id": 1, "name": "HDMI-A-1", "width": 1920, "height": 1080, "x": 1646, "y": 0,
     "disabled": false, "mirrorOf": "0"},
    {"id": 2, "name": "DP-3", "width": 1920, "height": 1080, "x": 0, "y": 0, "disabled": true,
     "mirrorOf": "none"}
  ])");
  ASSERT_EQ(monitors.size(), 2u);
  EXPECT_EQ(monitors[1].mirror_of, "eDP-1");
  EXPECT_EQ(layout_of(monitors).count(), 2);
  EXPECT_TRUE(layout_of(monitors).mirrored());
  monitors.pop_back();
  EXPECT_FALSE(layout_of(monitors).mirrored());
  EXPECT_THROW(parse_hyprland_monitors("ok"), std::runtime_error);
}

TEST(DisplayRecord, MembersInOrder) {
  DisplayLayout l = layout_of({{"eDP-1", 0, 0, 1920, 1080, true, 1, ""}});
  EXPECT_EQ(displays_record(l).dump(),
            R"({"count":1,"mirrored":false,"monitors":[{"name":"eDP-1","x":0,"y":0,)"
            R"("width":1920,"height":1080,"primary":true}],"source":"test"})");
  EXPECT_EQ(displays_record(DisplayLayout{}).dump(),
            R"({"count":0,"mirrored":false,"monitors":[],"source":"none"})");
}

}  // namespace
}  // namespace vantorix
