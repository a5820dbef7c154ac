#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platforms/posix/single_instance_lock.h"
#include "support/fake_programs.h"
#include "support/temp_dir.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;
using testing_support::read_text_file;
using testing_support::TempDir;

class LockTest : public ::testing::Test {
 protected:
  TempDir home_;
  fs::path path_ = home_.path() / ".vantorix_agent.lock";
};

TEST_F(LockTest, HolderWritesItsPidAndASecondHolderIsRefused) {
  SingleInstanceLock first;
  ASSERT_TRUE(first.acquire(path_));
  EXPECT_TRUE(first.held());
  EXPECT_EQ(read_text_file(path_), std::to_string(::getpid()));
  EXPECT_TRUE(first.acquire(path_));  // holding it already

  SingleInstanceLock second;
  EXPECT_FALSE(second.acquire(path_));
  EXPECT_FALSE(second.held());
  // The refused attempt leaves the holder's file as it was.
  EXPECT_EQ(read_text_file(path_), std::to_string(::getpid()));
}

TEST_F(LockTest, AStaleFileIsOverwrittenAndReleaseDeletesIt) {
  {
    std::ofstream stale(path_);
    stale << "999999999 stale content";
  }
  SingleInstanceLock lock;
  ASSERT_TRUE(lock.acquire(path_));
  EXPECT_EQ(read_text_file(path_), std::to_string(::getpid()));
  lock.release();
  EXPECT_FALSE(lock.held());
  EXPECT_FALSE(fs::exists(path_));
  lock.release();  // a second release does nothing

  SingleInstanceLock next;
  EXPECT_TRUE(next.acquire(path_));
}

TEST_F(LockTest, ReleaseWithoutLockLeavesOthersAlone) {
  SingleInstanceLock holder;
  ASSERT_TRUE(holder.acquire(path_));
  SingleInstanceLock refused;
  ASSERT_FALSE(refused.acquire(path_));
  refused.release();
  EXPECT_TRUE(fs::exists(path_));
  SingleInstanceLock again;
  EXPECT_FALSE(again.acquire(path_));
}

// Agent B opens the file just before agent A releases it and locks it just after; agent C then
// starts. Exactly one of B and C may hold the lock, and the file on disk is the one held.
TEST_F(LockTest, ALockTakenOnADeletedFileIsNotHeld) {
  SingleInstanceLock a;
  ASSERT_TRUE(a.acquire(path_));
  SingleInstanceLock b;
  bool released = false;
  bool b_holds = b.acquire(path_, [&] {
    if (!released) a.release();
    released = true;
  });
  ASSERT_TRUE(released);
  SingleInstanceLock c;
  bool c_holds = c.acquire(path_);
  EXPECT_NE(b_holds, c_holds) << "B and C must not both run";
  EXPECT_TRUE(fs::exists(path_));
  EXPECT_EQ(read_text_file(path_), std::to_string(::getpid()));
  // Whoever holds it, a fresh attempt is refused.
  SingleInstanceLock d;
  EXPECT_FALSE(d.acquire(path_));
}

TEST_F(LockTest, FileThatCannotBeOpenedIsARefusal) {
  SingleInstanceLock lock;
  EXPECT_FALSE(lock.acquire(home_.path() / "no-such-folder" / ".vantorix_agent.lock"));
  EXPECT_FALSE(lock.held());
}

}  // namespace
}  // namespace vantorix
