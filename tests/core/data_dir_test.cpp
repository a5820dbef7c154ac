#include "core/data_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "support/temp_dir.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

TEST(XdgStateDir, FollowsTheXdgRule) {
  struct Case {
    const char* xdg;
    const char* home;
    std::optional<fs::path> want;
  };
  const Case cases[] = {
      {"/s", "/h", fs::path("/s/vantorix")},
      {nullptr, "/h", fs::path("/h/.local/state/vantorix")},
      {"", "/h", fs::path("/h/.local/state/vantorix")},
      // A relative XDG_STATE_HOME is invalid and ignored, and so is a relative HOME.
      {"state", "/h", fs::path("/h/.local/state/vantorix")},
      {"state", "home", std::nullopt},
      {nullptr, nullptr, std::nullopt},
      {nullptr, "", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(xdg_state_dir(c.xdg, c.home), c.want)
        << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
  }
}

TEST(DataDir, BesideTheExecutableWithoutTheMarker) {
  TempDir exe;
  TempDir home;
  EXPECT_EQ(data_dir_for(exe.path(), nullptr, home.path().c_str()), exe.path());
  EXPECT_FALSE(fs::exists(home.path() / ".local"));
}

TEST(DataDir, TheMarkerMovesItToAnOwnerOnlyStateFolder) {
  TempDir exe;
  TempDir home;
  std::ofstream(exe.path() / kStateMarkerName).put('\n');
  const fs::path want = home.path() / ".local/state/vantorix";
  ASSERT_EQ(data_dir_for(exe.path(), nullptr, home.path().c_str()), want);
  struct stat st {};
  ASSERT_EQ(::stat(want.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // XDG_STATE_HOME wins over HOME; an existing folder keeps its mode.
  TempDir state;
  fs::create_directories(state.path() / "vantorix");
  fs::permissions(state.path() / "vantorix", fs::perms::owner_all | fs::perms::group_read,
                  fs::perm_options::replace);
  EXPECT_EQ(data_dir_for(exe.path(), state.path().c_str(), home.path().c_str()),
            state.path() / "vantorix");
  ASSERT_EQ(::stat((state.path() / "vantorix").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0740u);
}

TEST(DataDir, AnApplicationBundleKeepsItsFilesInApplicationSupport) {
  TempDir apps;
  TempDir home;
  const fs::path exe = apps.path() / "Vantorix Agent.app/Contents/MacOS";
  fs::create_directories(exe);
  const fs::path want = home.path() / "Library/Application Support/Vantorix";
  EXPECT_EQ(data_dir_for(exe, "/ignored", home.path().c_str()), want);
  EXPECT_TRUE(fs::is_directory(want));
  EXPECT_EQ(data_dir_for(exe, nullptr, nullptr), std::nullopt);
  // Folders named like a bundle's parts, but no bundle.
  for (const char* dir : {"Agent/Contents/MacOS", "Agent.app/MacOS", "Agent.app/Contents/bin"}) {
    fs::create_directories(apps.path() / dir);
    EXPECT_EQ(data_dir_for(apps.path() / dir, nullptr, home.path().c_str()), apps.path() / dir)
        << dir;
  }
}

TEST(DataDir, NeverTheProgramFolderWhenNoStateFolderCanBeMade) {
  TempDir exe;
  TempDir home;
  std::ofstream(exe.path() / kStateMarkerName).put('\n');
  EXPECT_EQ(data_dir_for(exe.path(), nullptr, nullptr), std::nullopt);
  // A file where the folder should be.
  std::ofstream(home.path() / ".local").put('x');
  EXPECT_EQ(data_dir_for(exe.path(), nullptr, home.path().c_str()), std::nullopt);
}

}  // namespace
}  // namespace vantorix
