#include <filesystem>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "platforms/linux/compositor_parsing.h"
#include "support/fake_programs.h"
#include "support/test_paths.h"

namespace vantorix {

void PrintTo(const ListedWindow& w, std::ostream* os);  // window parsing tests

namespace {

using Windows = std::vector<ListedWindow>;

std::string fixture(const std::string& name) {
  return testing_support::read_text_file(testing_support::source_dir() / "tests" / "platforms" /
                                         "fixtures" / name);
}

// Captured from a headless sway: one native foot window on workspace 1, an empty scratchpad.
TEST(SwayTree, CapturedTreeGivesTheNativeWindow) {
  EXPECT_EQ(parse_sway_tree(fixture("sway_tree_foot.json")),
            (Windows{{"5", "ChatGPT - New chat", 21397}}));
}

struct TreeCase {
  const char* what;
  const char* json;
  Windows expected;
};

const TreeCase kTreeCases[] = {
    {"tiled, floating, XWayland and scratchpad windows in document order, at any depth",
     R"({"id":1,"name":"root","nodes":[
          {"id":2,"type":"output","name":"__i3","nodes":[{"id":3,"type":"workspace",
            "name":"__i3_scratch","nodes":[],"floating_nodes":[
              {"id":20,"type":"floating_con","name":"Hidden","pid":70,"app_id":"foot"}]}]},
          {"id":4,"type":"output","name":"HEADLESS-1","nodes":[{"id":5,"type":"workspace",
            "name":"1","nodes":[
              {"id":6,"type":"con","name":null,"layout":"splitv","nodes":[
                {"id":7,"type":"con","name":"A","pid":10,"app_id":"firefox"},
                {"id":8,"type":"con","name":"B","pid":11,"app_id":null,"shell":"xwayland",
                 "window":4194307,"window_properties":{"class":"Discord"}}]}],
            "floating_nodes":[{"id":9,"type":"floating_con","name":"C","pid":12}]}]}]})",
     {{"20", "Hidden", 70}, {"7", "A", 10}, {"8", "B", 11}, {"9", "C", 12}}},
    {"a window without a usable pid or title is left out",
     R"({"nodes":[{"id":1,"name":"no pid"},{"id":2,"name":"zero","pid":0},
          {"id":3,"name":"negative","pid":-4},{"id":4,"name":"text pid","pid":"12"},
          {"id":5,"name":"fraction","pid":1.5},{"id":6,"name":"","pid":7},
          {"id":7,"name":null,"pid":8},{"id":8,"name":["x"],"pid":9},
          {"id":9,"name":"huge","pid":18446744073709551615}]})",
     {}},
    {"children that are not objects, and child lists that are not lists, are skipped",
     R"({"nodes":[1,"two",null,{"id":3,"name":"ok","pid":5,"nodes":{"id":4}}],
         "floating_nodes":"none"})",
     {{"3", "ok", 5}}},
    {"an id that is missing or odd gives an empty id; a text id is kept",
     R"({"nodes":[{"name":"a","pid":1},{"id":"x7","name":"b","pid":2},{"id":[],"name":"c","pid":3}]})",
     {{"", "a", 1}, {"x7", "b", 2}, {"", "c", 3}}},
    {"escaped and non-ASCII titles",
     R"({"nodes":[{"id":1,"name":"\u00dcbung \"1\" \ud83d\ude00","pid":3}]})",
     {{"1", "Übung \"1\" 😀", 3}}},
    {"a repeated key keeps its last value",
     R"({"nodes":[{"id":1,"name":"first","name":"second","pid":3}]})",
     {{"1", "second", 3}}},
};

TEST(SwayTree, WalksEveryNodeAndKeepsOnlyWindows) {
  for (const auto& c : kTreeCases) {
    EXPECT_EQ(parse_sway_tree(c.json), c.expected) << c.what;
  }
}

TEST(CompositorJson, OddDocumentsAreErrors) {
  const char* odd[] = {"", "not json", "{\"nodes\":[", "[]", "42", "null", "{} trailing"};
  for (const char* text : odd) {
    EXPECT_THROW(parse_sway_tree(text), std::runtime_error) << text;
  }
  const char* odd_lists[] = {"", "{\"title\":\"x\",\"pid\":1}", "[{]", "\"x\""};
  for (const char* text : odd_lists) {
    EXPECT_THROW(parse_hyprland_clients(text), std::runtime_error) << text;
  }
  // A tree nested deeper than any real layout is refused before it is walked.
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += R"({"nodes":[)";
  EXPECT_THROW(parse_sway_tree(deep), std::runtime_error);
}

TEST(HyprlandClients, FixtureGivesNativeAndXwaylandClients) {
  // Written after the documented `hyprctl clients -j` form; the third client is an unmapped
  // one with no process (pid -1) and no title.
  EXPECT_EQ(parse_hyprland_clients(fixture("hyprland_clients.json")),
            (Windows{{"0x55d1c3a0e2b0", "ChatGPT — Mozilla Firefox", 2841},
                     {"0x55d1c3b41f70", "Discord", 3307}}));
}

TEST(HyprlandClients, ClientsWithoutTitleOrPidAreLeftOut) {
  EXPECT_EQ(parse_hyprland_clients(
                R"([{"title":"a","pid":5},{"address":"0x1","title":"b"},7,null,)"
                R"({"address":9,"title":"c","pid":6},{"address":"0x2","title":"","pid":7}])"),
            (Windows{{"", "a", 5}, {"", "c", 6}}));
  EXPECT_EQ(parse_hyprland_clients("[]"), Windows{});
}

}  // namespace
}  // namespace vantorix
