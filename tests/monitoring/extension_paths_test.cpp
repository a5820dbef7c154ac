#include "platforms/extension_paths.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace vantorix {
namespace {
namespace fs = std::filesystem;
using testing_support::TempDir;

void make_dir(const fs::path& p) { fs::create_directories(p); }

EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// "kind|path|editor" per entry, paths relative to `base` where they lie below it.
std::vector<std::string> describe(const std::vector<ExtensionDir>& dirs, const fs::path& base) {
  std::vector<std::string> out;
  const std::string prefix = base.string() + "/";
  for (const auto& d : dirs) {
    std::string path = d.ext_path;
    if (path.rfind(prefix, 0) == 0) path = path.substr(prefix.size());
    out.push_back(d.editor_type + "|" + path + "|" + d.editor_name);
  }
  return out;
}

class LinuxExtensionDirs : public testing::Test {
 protected:
  TempDir tmp_;
  fs::path home_ = tmp_.path() / "home";
};

TEST_F(LinuxExtensionDirs, ExistingFoldersInSearchOrder) {
  for (const char* d : {".vscode/extensions", ".vscode-oss/extensions", ".cursor/extensions",
                        ".windsurf/extensions", ".config/JetBrains/PyCharm2024.1/plugins",
                        ".config/JetBrains/GoLand2023.3", ".config/sublime-text/Packages",
                        ".config/nvim/plugged", ".local/share/nvim/site/pack"}) {
    make_dir(home_ / d);
  }
  EXPECT_EQ(describe(linux_extension_dirs(home_, env_of({})), tmp_.path()),
            (std::vector<std::string>{
                "vscode|home/.vscode/extensions|VS Code",
                "vscode|home/.vscode-oss/extensions|VS Code",
                "vscode|home/.cursor/extensions|Cursor",
                "vscode|home/.windsurf/extensions|Windsurf",
                "jetbrains|home/.config/JetBrains/PyCharm2024.1/plugins|PyCharm2024.1",
                "sublime|home/.config/sublime-text/Packages|Sublime Text",
                "neovim|home/.config/nvim/plugged|Neovim",
                "neovim|home/.local/share/nvim/site/pack|Neovim",
            }));
}

TEST_F(LinuxExtensionDirs, XdgFoldersReplaceTheDefaultsAndEmptyMeansUnset) {
  make_dir(home_ / ".config/sublime-text/Packages");
  make_dir(home_ / ".local/share/nvim/site/pack");
  make_dir(tmp_.path() / "xdg-config/sublime-text/Packages");
  make_dir(tmp_.path() / "xdg-data/nvim/site/pack");
  EXPECT_EQ(describe(linux_extension_dirs(home_,
                                          env_of({{"XDG_CONFIG_HOME", ""}, {"XDG_DATA_HOME", ""}})),
                     tmp_.path()),
            (std::vector<std::string>{"sublime|home/.config/sublime-text/Packages|Sublime Text",
                                      "neovim|home/.local/share/nvim/site/pack|Neovim"}));
  auto xdg = env_of({{"XDG_CONFIG_HOME", (tmp_.path() / "xdg-config").string()},
                     {"XDG_DATA_HOME", (tmp_.path() / "xdg-data").string()}});
  EXPECT_EQ(describe(linux_extension_dirs(home_, xdg), tmp_.path()),
            (std::vector<std::string>{"sublime|xdg-config/sublime-text/Packages|Sublime Text",
                                      "neovim|xdg-data/nvim/site/pack|Neovim"}));
}

TEST_F(LinuxExtensionDirs, NothingInstalledGivesNoFolders) {
  make_dir(home_);
  EXPECT_TRUE(linux_extension_dirs(home_, env_of({})).empty());
}

TEST_F(LinuxExtensionDirs, JetBrainsFileThatCannotBeListedLeavesTheCall) {
  make_dir(home_ / ".config");
  std::ofstream(home_ / ".config/JetBrains") << "not a folder";
  EXPECT_THROW(linux_extension_dirs(home_, env_of({})), fs::filesystem_error);
}

// A JetBrains folder the user may not read adds no IDE and the search goes on. The superuser
// reads everything, so then the check runs in a child process as an ordinary user.
TEST_F(LinuxExtensionDirs, UnreadableJetBrainsFolderAddsNothing) {
  make_dir(home_ / ".config/JetBrains/PyCharm2024.1/plugins");
  make_dir(home_ / ".config/sublime-text/Packages");
  fs::permissions(tmp_.path(), fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::add);
  fs::permissions(home_ / ".config/JetBrains", fs::perms::none);
  auto check = [&] {
    auto dirs = linux_extension_dirs(home_, env_of({}));
    return dirs.size() == 1 && dirs[0].editor_type == "sublime";
  };
  if (geteuid() != 0) {
    EXPECT_TRUE(check());
    return;
  }
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    bool ok = setgid(65534) == 0 && setuid(65534) == 0;
    _exit(ok ? (check() ? 0 : 1) : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrong list, 2: could not drop privileges";
}

TEST(MacosExtensionDirs, ApplicationSupportHoldsJetBrainsAndSublime) {
  TempDir tmp;
  fs::path home = tmp.path() / "home";
  const fs::path support = home / "Library/Application Support";
  make_dir(home / ".vscode-insiders/extensions");
  make_dir(support / "JetBrains/WebStorm2024.1/plugins");
  make_dir(support / "Sublime Text/Packages");
  make_dir(home / ".config/nvim/plugged");
  EXPECT_EQ(
      describe(macos_extension_dirs(home, env_of({{"XDG_CONFIG_HOME", "/elsewhere"}})), tmp.path()),
      (std::vector<std::string>{
          "vscode|home/.vscode-insiders/extensions|VS Code",
          "jetbrains|home/Library/Application Support/JetBrains/WebStorm2024.1/plugins|"
          "WebStorm2024.1",
          "sublime|home/Library/Application Support/Sublime Text/Packages|Sublime Text",
          "neovim|home/.config/nvim/plugged|Neovim",
      }));
}

// Windows paths are text joined with backslashes; on this system each such path is one file
// name, so the folders are made under those names.
TEST(WindowsExtensionDirs, BackslashPathsFromHomeAndAppData) {
  TempDir tmp;
  const std::string home = (tmp.path() / "home").string();
  const std::string roaming = (tmp.path() / "roaming").string();
  const std::string local = (tmp.path() / "local").string();
  for (const std::string& d :
       {home + "\\.vscode\\extensions", home + "\\.cursor\\extensions",
        local + "\\Programs\\cursor\\resources\\app\\extensions", roaming + "\\JetBrains",
        roaming + "\\Sublime Text\\Packages", local + "\\nvim-data\\site\\pack",
        home + "\\.local\\share\\nvim\\site\\pack"}) {
    make_dir(d);
  }
  auto env = env_of({{"APPDATA", roaming}, {"LOCALAPPDATA", local}});
  // The IDE folder is found by listing the JetBrains folder; its plugins folder is joined to it.
  fs::create_directories(fs::path(roaming + "\\JetBrains") / "Rider2024.1");
  make_dir(roaming + "\\JetBrains\\Rider2024.1\\plugins");
  auto dirs = windows_extension_dirs(home, env);
  std::vector<std::string> expected{
      "vscode|" + home + "\\.vscode\\extensions|VS Code",
      "vscode|" + home + "\\.cursor\\extensions|Cursor",
      "vscode|" + local + "\\Programs\\cursor\\resources\\app\\extensions|Cursor",
      "jetbrains|" + roaming + "\\JetBrains\\Rider2024.1\\plugins|Rider2024.1",
      "sublime|" + roaming + "\\Sublime Text\\Packages|Sublime Text",
      "neovim|" + local + "\\nvim-data\\site\\pack|Neovim",
      "neovim|" + home + "\\.local\\share\\nvim\\site\\pack|Neovim",
  };
  EXPECT_EQ(describe(dirs, "/nowhere"), expected);
}

TEST(WindowsExtensionDirs, UnsetOrEmptyAppDataAddsNothingFromIt) {
  TempDir tmp;
  const std::string home = (tmp.path() / "home").string();
  make_dir(home + "\\.config\\nvim\\plugged");
  auto dirs = windows_extension_dirs(home, env_of({{"APPDATA", ""}}));
  EXPECT_EQ(describe(dirs, "/nowhere"),
            std::vector<std::string>{"neovim|" + home + "\\.config\\nvim\\plugged|Neovim"});
}

}  // namespace
}  // namespace vantorix
