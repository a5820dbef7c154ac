#include "monitoring/ai_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platforms/extension_paths.h"
#include "support/temp_dir.h"

namespace vantorix {
namespace {
namespace fs = std::filesystem;
using testing_support::TempDir;

void make_dir(const fs::path& p) { fs::create_directories(p); }

void make_file(const fs::path& p) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "x";
}

std::vector<std::string> field(const Json& hits, const char* name) {
  std::vector<std::string> out;
  for (const Json& h : hits) out.push_back(h.value(name, std::string("<absent>")));
  return out;
}

class AiExtensionScan : public testing::Test {
 protected:
  ExtensionDir dir(const std::string& kind, const fs::path& path, const std::string& editor) {
    make_dir(path);
    return ExtensionDir{kind, path.string(), editor};
  }
  TempDir home_;
  fs::path h_ = home_.path();
};

TEST_F(AiExtensionScan, CopilotFolderGivesAnExtensionHit) {
  auto vscode = dir("vscode", h_ / ".vscode/extensions", "VS Code");
  make_dir(h_ / ".vscode/extensions/GitHub.copilot-1.250.0");
  make_dir(h_ / ".vscode/extensions/ms-python.python-2024.1");
  Json hits = scan_ai_extensions({vscode});
  ASSERT_EQ(hits.size(), 1u);
  Json expected = {{"name", "GitHub Copilot"},
                   {"editor", "VS Code"},
                   {"folder", "GitHub.copilot-1.250.0"},
                   {"path", (h_ / ".vscode/extensions/GitHub.copilot-1.250.0").string()},
                   {"type", "extension"}};
  EXPECT_EQ(hits[0].dump(), expected.dump());
}

TEST_F(AiExtensionScan, CopilotChatFolderIsReportedByTheFirstRow) {
  auto vscode = dir("vscode", h_ / ".vscode/extensions", "VS Code");
  make_dir(h_ / ".vscode/extensions/github.copilot-chat-0.12.0");
  EXPECT_EQ(field(scan_ai_extensions({vscode}), "name"),
            std::vector<std::string>{"GitHub Copilot"});
}

TEST_F(AiExtensionScan, SameEditorFamilyKeepsTheFirstDirectorysHit) {
  auto stable = dir("vscode", h_ / ".vscode/extensions", "VS Code");
  auto insiders = dir("vscode", h_ / ".vscode-insiders/extensions", "VS Code");
  auto cursor = dir("vscode", h_ / ".cursor/extensions", "Cursor");
  make_dir(h_ / ".vscode/extensions/github.copilot-1.0");
  make_dir(h_ / ".vscode-insiders/extensions/github.copilot-2.0");
  make_dir(h_ / ".cursor/extensions/github.copilot-3.0");
  Json hits = scan_ai_extensions({stable, insiders, cursor});
  EXPECT_EQ(field(hits, "editor"), (std::vector<std::string>{"VS Code", "Cursor"}));
  EXPECT_EQ(field(hits, "folder"),
            (std::vector<std::string>{"github.copilot-1.0", "github.copilot-3.0"}));
}

TEST_F(AiExtensionScan, EachJetBrainsIdeIsItsOwnEditor) {
  auto pycharm = dir("jetbrains", h_ / "JetBrains/PyCharm2024.1/plugins", "PyCharm2024.1");
  auto idea = dir("jetbrains", h_ / "JetBrains/IntelliJIdea2024.1/plugins", "IntelliJIdea2024.1");
  make_dir(h_ / "JetBrains/PyCharm2024.1/plugins/github-copilot-intellij");
  make_dir(h_ / "JetBrains/IntelliJIdea2024.1/plugins/github-copilot-intellij");
  EXPECT_EQ(field(scan_ai_extensions({pycharm, idea}), "editor"),
            (std::vector<std::string>{"PyCharm2024.1", "IntelliJIdea2024.1"}));
}

TEST_F(AiExtensionScan, NamesComparedWithoutCaseAndFilesCountToo) {
  auto pack = dir("neovim", h_ / "nvim/site/pack", "Neovim");
  auto sublime = dir("sublime", h_ / "Packages", "Sublime Text");
  make_dir(h_ / "nvim/site/pack/chatgpt.nvim");
  make_dir(h_ / "nvim/site/pack/plugins/start/copilot.vim");  // below the pack: not examined
  make_file(h_ / "Packages/LSP-Copilot.sublime-package");
  Json hits = scan_ai_extensions({pack, sublime});
  EXPECT_EQ(field(hits, "name"), (std::vector<std::string>{"ChatGPT", "GitHub Copilot"}));
  EXPECT_EQ(field(hits, "folder"),
            (std::vector<std::string>{"chatgpt.nvim", "LSP-Copilot.sublime-package"}));
}

TEST_F(AiExtensionScan, MissingOrUnlistableDirectoriesArePassedOver) {
  ExtensionDir gone{"vscode", (h_ / "gone").string(), "VS Code"};
  make_file(h_ / "not-a-dir");
  ExtensionDir file{"vscode", (h_ / "not-a-dir").string(), "VS Code"};
  ExtensionDir unknown_kind{"emacs", (h_ / "emacs").string(), "Emacs"};
  make_dir(h_ / "emacs/copilot.el");
  auto cursor = dir("vscode", h_ / ".cursor/extensions", "Cursor");
  make_dir(h_ / ".cursor/extensions/codeium.codeium-1.0");
  EXPECT_EQ(field(scan_ai_extensions({gone, file, unknown_kind, cursor}), "name"),
            std::vector<std::string>{"Codeium"});
}

// A listing that fails part-way keeps what it read; one that cannot start adds nothing and the
// next folder is still searched.
TEST_F(AiExtensionScan, PartialListingsKeepTheirHits) {
  auto vscode = dir("vscode", h_ / ".vscode/extensions", "VS Code");
  auto cursor = dir("vscode", h_ / ".cursor/extensions", "Cursor");
  auto windsurf = dir("vscode", h_ / ".windsurf/extensions", "Windsurf");
  FolderLister list = [&](const std::string& path) {
    FolderListing out;
    if (path == vscode.ext_path) out = {{"github.copilot-1.0", "tabnine.tabnine-vscode-3"}, true};
    if (path == windsurf.ext_path) out = {{"codeium.codeium-1.0"}, true};
    return out;  // Cursor's folder: the listing could not start
  };
  EXPECT_EQ(field(scan_ai_extensions({vscode, cursor, windsurf}, list), "name"),
            (std::vector<std::string>{"GitHub Copilot", "Tabnine", "Codeium"}));
}

TEST_F(AiExtensionScan, RealListingReadsEveryEntry) {
  make_dir(h_ / "list/a");
  make_file(h_ / "list/b");
  FolderListing listing = list_folder((h_ / "list").string());
  EXPECT_TRUE(listing.opened);
  std::sort(listing.names.begin(), listing.names.end());
  EXPECT_EQ(listing.names, (std::vector<std::string>{"a", "b"}));
  FolderListing missing = list_folder((h_ / "missing").string());
  EXPECT_FALSE(missing.opened);
  EXPECT_TRUE(missing.names.empty());
}

TEST_F(AiExtensionScan, NothingInstalledGivesAnEmptyList) {
  Json hits = scan_ai_extensions(std::vector<ExtensionDir>{});
  EXPECT_TRUE(hits.is_array());
  EXPECT_TRUE(hits.empty());
}

TEST(AiNativeEditorCheck, FirstExistingPathPerEditorWithoutFolderField) {
  TempDir home;
  make_file(home.path() / ".local/bin/cursor");
  make_file(home.path() / "Applications/cursor.AppImage");
  make_file(home.path() / "Applications/zed.AppImage");
  auto editors = ai_native_editors_for(TableSystem::kLinux, home.path());
  // Keep the machine's own installations out of the result.
  for (auto& e : editors) {
    std::erase_if(e.paths,
                  [&](const std::string& p) { return p.rfind(home.path().string(), 0) != 0; });
  }
  Json hits = check_ai_native_editors(editors, [](const std::string& p) { return p; });
  Json expected = Json::array({{{"name", "Cursor (AI-Native Editor)"},
                                {"editor", "Cursor"},
                                {"path", (home.path() / ".local/bin/cursor").string()},
                                {"type", "ai_native_editor"}},
                               {{"name", "Zed (AI Features Built-in)"},
                                {"editor", "Zed"},
                                {"path", (home.path() / "Applications/zed.AppImage").string()},
                                {"type", "ai_native_editor"}}});
  EXPECT_EQ(hits.dump(), expected.dump());
}

TEST(AiNativeEditorCheck, WindowsPathsExpandedAtTheCheck) {
  TempDir root;
  const std::string local = (root.path() / "local").string();
  const std::string program_files = (root.path() / "pf").string();
  // On this system the backslashes are part of one file name, which is enough to find it.
  make_file(local + "\\Programs\\cursor\\Cursor.exe");
  make_file(program_files + "\\Cursor\\Cursor.exe");
  make_file(program_files + "\\Zed\\Zed.exe");
  auto editors = ai_native_editors_for(TableSystem::kWindows, "C:\\Users\\ana");
  auto env = [&](const char* name) -> std::optional<std::string> {
    if (std::string(name) == "LOCALAPPDATA") return local;
    if (std::string(name) == "PROGRAMFILES") return program_files;
    return std::nullopt;
  };
  Json hits = check_ai_native_editors(
      editors, [&](const std::string& p) { return expand_percent_variables(p, env); });
  EXPECT_EQ(field(hits, "path"), (std::vector<std::string>{local + "\\Programs\\cursor\\Cursor.exe",
                                                           program_files + "\\Zed\\Zed.exe"}));
  EXPECT_EQ(field(hits, "editor"), (std::vector<std::string>{"Cursor", "Zed"}));
}

TEST(PercentVariables, SetVariablesExpandOthersStayAsWritten) {
  auto env = [](const char* name) -> std::optional<std::string> {
    if (std::string(name) == "LOCALAPPDATA") return std::string("C:\\Users\\a\\AppData\\Local");
    if (std::string(name) == "EMPTY") return std::string();
    return std::nullopt;
  };
  EXPECT_EQ(expand_percent_variables("%LOCALAPPDATA%\\Zed\\Zed.exe", env),
            "C:\\Users\\a\\AppData\\Local\\Zed\\Zed.exe");
  EXPECT_EQ(expand_percent_variables("%PROGRAMFILES%\\Zed\\Zed.exe", env),
            "%PROGRAMFILES%\\Zed\\Zed.exe");
  EXPECT_EQ(expand_percent_variables("%UNSET%%LOCALAPPDATA%", env),
            "%UNSET%C:\\Users\\a\\AppData\\Local");
  EXPECT_EQ(expand_percent_variables("a%EMPTY%b", env), "ab");
  EXPECT_EQ(expand_percent_variables("50% done", env), "50% done");
  EXPECT_EQ(expand_percent_variables("%%", env), "%%");
}

}  // namespace
}  // namespace vantorix
