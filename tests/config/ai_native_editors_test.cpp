#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/ai_extensions.h"

namespace vantorix {
namespace {

std::vector<std::string> keys(const std::vector<AiNativeEditor>& editors) {
  std::vector<std::string> out;
  for (const auto& e : editors) out.push_back(e.key);
  return out;
}

std::size_t path_count(const std::vector<AiNativeEditor>& editors) {
  std::size_t n = 0;
  for (const auto& e : editors) n += e.paths.size();
  return n;
}

TEST(AiNativeEditors, SameEditorsInTheSameOrderOnEverySystem) {
  for (TableSystem s : {TableSystem::kWindows, TableSystem::kMacos, TableSystem::kLinux}) {
    auto editors = ai_native_editors_for(s, "/home/ana");
    EXPECT_EQ(keys(editors), (std::vector<std::string>{"cursor", "windsurf", "zed"}));
    EXPECT_EQ(editors[0].name, "Cursor (AI-Native Editor)");
    EXPECT_EQ(editors[1].name, "Windsurf (AI-Native Editor)");
    EXPECT_EQ(editors[2].name, "Zed (AI Features Built-in)");
  }
  EXPECT_EQ(path_count(ai_native_editors_for(TableSystem::kWindows, "/home/ana")), 9u);
  EXPECT_EQ(path_count(ai_native_editors_for(TableSystem::kMacos, "/home/ana")), 6u);
  EXPECT_EQ(path_count(ai_native_editors_for(TableSystem::kLinux, "/home/ana")), 11u);
}

TEST(AiNativeEditors, TildeBecomesTheHomeFolderGiven) {
  auto linux_editors = ai_native_editors_for(TableSystem::kLinux, "/home/ana");
  EXPECT_EQ(linux_editors[0].paths,
            (std::vector<std::string>{"/home/ana/.local/bin/cursor", "/usr/bin/cursor",
                                      "/usr/local/bin/cursor",
                                      "/home/ana/Applications/cursor.AppImage"}));
  auto mac = ai_native_editors_for(TableSystem::kMacos, "/Users/ana");
  EXPECT_EQ(mac[2].paths[1], "/Users/ana/Applications/Zed.app/Contents/MacOS/zed");
}

TEST(AiNativeEditors, WindowsPathsKeepTheirVariablesForEachCheck) {
  auto editors = ai_native_editors_for(TableSystem::kWindows, "C:\\Users\\ana");
  EXPECT_EQ(editors[0].paths[0], "%LOCALAPPDATA%\\Programs\\cursor\\Cursor.exe");
  EXPECT_EQ(editors[2].paths[2], "%PROGRAMFILES%\\Zed\\Zed.exe");
}

TEST(AiNativeEditors, WithoutAHomeFolderOnlyFixedPathsRemain) {
  auto editors = ai_native_editors_for(TableSystem::kLinux, "");
  EXPECT_EQ(editors[0].paths,
            (std::vector<std::string>{"/usr/bin/cursor", "/usr/local/bin/cursor"}));
}

}  // namespace
}  // namespace vantorix
