// AI-native browsers by executable: a bare name that another program may have counts only at
// the install path the table names.
#include "rules/ai_browser_rule.h"

#include <gtest/gtest.h>

namespace vantorix {
namespace {

std::string found(std::string_view name, std::string_view path, TableSystem system) {
  const AiBrowserRow* row = ai_browser_of(name, path, ai_browsers_for(system));
  return row == nullptr ? "" : std::string(row->name);
}

TEST(AiBrowserRule, ByExecutableAndInstallPath) {
  struct Case {
    const char* name;
    const char* path;
    TableSystem system;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"comet.exe", R"(C:\Users\s\AppData\Local\Perplexity\Comet\Application\comet.exe)",
       TableSystem::kWindows, "Perplexity Comet"},
      {"COMET.EXE", R"(C:\USERS\S\APPDATA\LOCAL\PERPLEXITY\COMET\APPLICATION\COMET.EXE)",
       TableSystem::kWindows, "Perplexity Comet"},
      {"comet.exe", R"(C:\Games\Comet\comet.exe)", TableSystem::kWindows, ""},
      {"comet.exe", "", TableSystem::kWindows, ""},
      {"opera.exe", R"(C:\Users\s\AppData\Local\Programs\Opera Neon\opera.exe)",
       TableSystem::kWindows, "Opera Neon"},
      {"opera.exe", R"(C:\Users\s\AppData\Local\Programs\Opera\opera.exe)", TableSystem::kWindows,
       ""},
      {"Fellou.exe", R"(D:\Fellou.exe)", TableSystem::kWindows, "Fellou"},
      {"Comet", "/Applications/Comet.app/Contents/MacOS/Comet", TableSystem::kMacos,
       "Perplexity Comet"},
      {"Dia", "/Applications/Dia.app/Contents/MacOS/Dia", TableSystem::kMacos, "Dia"},
      {"Dia", "/opt/homebrew/bin/dia", TableSystem::kMacos, ""},
      {"ChatGPT Atlas", "/Applications/ChatGPT Atlas.app/Contents/MacOS/ChatGPT Atlas",
       TableSystem::kMacos, "ChatGPT Atlas"},
      {"Strawberry", "/Applications/Strawberry.app/Contents/MacOS/Strawberry", TableSystem::kMacos,
       "Strawberry"},
      {"Strawberry", "/Users/s/Games/strawberry/Strawberry", TableSystem::kMacos, ""},
      {"comet", "/usr/bin/comet", TableSystem::kLinux, ""},
      {"chromium", "/usr/lib/chromium/chromium", TableSystem::kLinux, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(found(c.name, c.path, c.system), c.expected) << c.name << " at " << c.path;
  }
}

}  // namespace
}  // namespace vantorix
