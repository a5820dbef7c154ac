// The open-file limit of the macOS personality: the kernel there refuses a soft limit above
// OPEN_MAX however high the hard limit is (usually unlimited), so the agent raises it to the
// lower of the two and start-up logs no warning.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "core/fd_limit.h"
#include "core/fd_limit_ceiling.h"

namespace vantorix {
namespace {

constexpr rlim_t kOpenMax = 10240;

TEST(MacosOpenFileLimit, CeilingIsTheLowerOfTheHardLimitAndOpenMax) {
  const struct {
    rlim_t hard;
    rlim_t ceiling;
  } cases[] = {{RLIM_INFINITY, kOpenMax},
               {kOpenMax + 1, kOpenMax},
               {kOpenMax, kOpenMax},
               {4096, 4096},
               {256, 256}};
  for (const auto& c : cases) EXPECT_EQ(open_file_ceiling(c.hard), c.ceiling) << c.hard;
}

// Restores the process's limit whatever the test did.
class SavedLimit {
 public:
  SavedLimit() { ::getrlimit(RLIMIT_NOFILE, &saved_); }
  ~SavedLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
  SavedLimit(const SavedLimit&) = delete;
  SavedLimit& operator=(const SavedLimit&) = delete;
  rlim_t hard() const { return saved_.rlim_max; }

 private:
  rlimit saved_{};
};

TEST(MacosOpenFileLimit, RaisesALowSoftLimitToTheCeilingOnly) {
  SavedLimit saved;
  rlimit low{256, saved.hard()};
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  EXPECT_EQ(raise_open_file_limit(), std::nullopt);
  rlimit now{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &now), 0);
  EXPECT_EQ(now.rlim_cur, std::min(saved.hard(), kOpenMax));
  EXPECT_EQ(now.rlim_max, saved.hard());
  EXPECT_EQ(open_file_limit(), static_cast<std::size_t>(now.rlim_cur));
  // Already at the ceiling: nothing to do, nothing to report.
  EXPECT_EQ(raise_open_file_limit(), std::nullopt);
}

}  // namespace
}  // namespace vantorix
