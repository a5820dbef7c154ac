#include <stdexcept>

#include <gtest/gtest.h>

#include "platforms/linux/window_parsing.h"

namespace vantorix {

// Readable failures for window lists.
void PrintTo(const ListedWindow& w, std::ostream* os) {
  *os << "{" << w.wid << ", '" << w.title << "', " << (w.pid ? std::to_string(*w.pid) : "none")
      << "}";
}

namespace {

struct WmctrlCase {
  const char* what;
  const char* output;
  std::vector<ListedWindow> expected;
};

const WmctrlCase kWmctrlCases[] = {
    {"title with several spaces kept",
     "0x0040000c  0 6729   host Title with  spaces\n",
     {{"0x0040000c", "Title with  spaces", 6729}}},
    {"pid 0 means no process and is skipped",
     "0x00400001  0 0      host No pid\n0x00400002 -1 42 host Sticky\n",
     {{"0x00400002", "Sticky", 42}}},
    {"blank lines and surrounding space are skipped; inner lines keep trailing space",
     "\n\n  0x1 0 5 host A  \n \t \n0x2 0 6 host B\n\n",
     {{"0x1", "A  ", 5}, {"0x2", "B", 6}}},
    {"lines with fewer than five fields are skipped",
     "0x1 0 5 host\n0x2 0 6 host   \n0x3 0 7\n0x4 0 8 host T\n",
     {{"0x4", "T", 8}}},
    {"tabs separate fields too, and the client machine may be N/A",
     "0x5\t0\t77\tN/A\tTab\ttitle",
     {{"0x5", "Tab\ttitle", 77}}},
    {"leading zeros in the pid", "0x6 0 007 host Seven", {{"0x6", "Seven", 7}}},
    {"UTF-8 titles pass unchanged", "0x7 0 9 host Übung – Ω", {{"0x7", "Übung – Ω", 9}}},
    {"nothing at all", "", {}},
    {"only white space", " \n\t\n ", {}},
};

TEST(ParseWmctrlWindows, Table) {
  for (const auto& c : kWmctrlCases) {
    EXPECT_EQ(parse_wmctrl_windows(c.output), c.expected) << c.what;
  }
}

TEST(ParseWmctrlWindows, ProcessIdThatIsNotANumberThrows) {
  for (const char* line : {"0x1 0 abc host Title", "0x1 0 -1 host Title", "0x1 0 12a host T",
                           "0x1 0 99999999999999999999 host T"}) {
    EXPECT_THROW(parse_wmctrl_windows(std::string("0x0 0 5 host Fine\n") + line),
                 std::runtime_error)
        << line;
  }
}

TEST(ParseWindowIds, OneIdPerNonBlankLine) {
  EXPECT_EQ(parse_window_ids("  \n123\n\n456  \n\n"), (std::vector<std::string>{"123", "456"}));
  EXPECT_TRUE(parse_window_ids("\n \n").empty());
}

TEST(ParseDecimal, DigitsOnly) {
  EXPECT_EQ(parse_decimal("0"), 0);
  EXPECT_EQ(parse_decimal("4194304"), 4194304);
  EXPECT_EQ(parse_decimal("9223372036854775807"), INT64_MAX);
  for (const char* bad : {"", " 1", "+1", "-1", "1.0", "0x10", "9223372036854775808"}) {
    EXPECT_EQ(parse_decimal(bad), std::nullopt) << bad;
  }
}

TEST(MakeWindowEntry, LowerCasesTitleAndProcessName) {
  int lookups = 0;
  ProcessNameLookup lookup = [&](std::int64_t pid) -> std::optional<std::string> {
    ++lookups;
    if (pid == 1) return "Firefox-ESR";
    return std::nullopt;
  };
  WindowEntry named = make_window_entry({"0x1", "ÜBUNG ChatGPT", 1}, lookup);
  EXPECT_EQ(named.wid, "0x1");
  EXPECT_EQ(named.title, "ÜBUNG ChatGPT");
  EXPECT_EQ(named.title_lower, "übung chatgpt");
  EXPECT_EQ(named.process, "firefox-esr");
  EXPECT_EQ(named.pid, 1);
  EXPECT_FALSE(named.hwnd.has_value());

  EXPECT_EQ(make_window_entry({"0x2", "Gone", 2}, lookup).process, "");
  EXPECT_EQ(lookups, 2);
  WindowEntry no_pid = make_window_entry({"77", "No pid", std::nullopt}, lookup);
  EXPECT_EQ(no_pid.process, "");
  EXPECT_FALSE(no_pid.pid.has_value());
  EXPECT_EQ(lookups, 2);  // nothing to look up without a pid
}

}  // namespace
}  // namespace vantorix
