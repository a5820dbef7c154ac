// The Linux look at the agent itself: the libraries LD_PRELOAD and the system's preload list
// force in, by file name, and the tracer line of this very process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "platforms/linux/integrity_probe.h"
#include "support/temp_dir.h"

namespace vantorix {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(LinuxIntegrity, PreloadedLibrariesFromTheVariableAndTheSystemList) {
  testing_support::TempDir dir;
  const std::string list = (dir.path() / "ld.so.preload").string();
  std::ofstream(list) << "# added by a helper\n/usr/local/lib/libprocesshider.so\n";
  IntegrityFindings found =
      linux_integrity(std::string("/home/student/.hook/libhook.so:libprocesshider.so"), list);
  EXPECT_THAT(found.injected, ElementsAre("libhook.so", "libprocesshider.so"));
  EXPECT_THAT(found.evidence, Contains("LD_PRELOAD: libhook.so"));
  EXPECT_THAT(found.evidence, Contains(list + ": libprocesshider.so"));
  for (const std::string& line : found.evidence) {
    EXPECT_EQ(line.find("/home/student"), std::string::npos) << "file names only: " << line;
  }

  found = linux_integrity(std::nullopt, (dir.path() / "missing").string());
  EXPECT_THAT(found.injected, IsEmpty());
  // This test process has a TracerPid line; whatever it says, it is read.
  EXPECT_TRUE(found.traced.has_value());
}

}  // namespace
}  // namespace vantorix
