// The Windows look at the agent itself against the Win32 fake: a debugger by either call,
// modules from outside the Windows and agent folders by file name, WinVerifyTrust's answers, and
// what a failing call leaves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platforms/windows/integrity_probe.h"
#include "platforms/windows/windows_backend.h"
#include "support/fake_win32_api.h"

namespace vantorix {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::FakeWin32Api;

TEST(WindowsIntegrity, ADebuggerByEitherCallIsTraced) {
  const struct {
    bool local, remote;
    std::uint32_t remote_error;
    std::optional<bool> traced;
  } cases[] = {
      {false, false, 0, false},
      {true, false, 0, true},
      {false, true, 0, true},
      {true, true, 0, true},
      {false, false, FakeWin32Api::kAccessDenied, std::nullopt},  // cannot tell
      {true, false, FakeWin32Api::kAccessDenied, true},
  };
  for (const auto& c : cases) {
    FakeWin32Api api;
    api.debugger = c.local;
    api.remote_debugger = c.remote;
    api.remote_debugger_error = c.remote_error;
    IntegrityFindings found = windows_integrity(api);
    EXPECT_EQ(found.traced, c.traced) << c.local << c.remote << c.remote_error;
    EXPECT_THAT(found.injected, IsEmpty());
  }
}

TEST(WindowsIntegrity, ModulesFromOutsideTheSystemAndAgentFoldersByFileName) {
  FakeWin32Api api;
  api.exe_path = "C:\\Users\\student\\AppData\\Local\\Programs\\Vantorix\\vantorix-agent.exe";
  api.modules = {api.exe_path, "C:\\Users\\student\\AppData\\Local\\Programs\\Vantorix\\helper.dll",
                 "C:\\Windows\\System32\\ntdll.dll",
                 "C:\\Windows\\WinSxS\\amd64_microsoft.windows.common-controls\\comctl32.dll",
                 "C:\\Users\\student\\Desktop\\cheat\\overlay_hook.dll"};
  IntegrityFindings found = windows_integrity(api);
  EXPECT_THAT(found.injected, ElementsAre("overlay_hook.dll"));
  EXPECT_EQ(found.traced, false);
  // Names only, never the folder (it may carry the student's name).
  for (const std::string& line : found.evidence) EXPECT_EQ(line.find("student"), std::string::npos);

  // A module list that cannot be read names nothing and says so.
  api.modules_error = FakeWin32Api::kAccessDenied;
  found = windows_integrity(api);
  EXPECT_THAT(found.injected, IsEmpty());
  ASSERT_EQ(found.evidence.size(), 1u);
  EXPECT_EQ(found.evidence[0].rfind("loaded modules unreadable: ", 0), 0u);
}

TEST(WindowsIntegrity, SignatureStates) {
  const struct {
    std::uint32_t result, error;
    Json expected;
  } cases[] = {
      {0, 0, true},
      {Win32Api::kTrustNoSignature, 0, "unsigned build"},
      {0x80096010, 0, false},  // TRUST_E_BAD_DIGEST: the file was changed after signing
      {0x800B0109, 0, false},  // CERT_E_UNTRUSTEDROOT
      {0, FakeWin32Api::kFileNotFound, nullptr},
  };
  for (const auto& c : cases) {
    FakeWin32Api api;
    api.signature_result = c.result;
    api.signature_error = c.error;
    EXPECT_EQ(windows_signature(api), c.expected) << std::hex << c.result;
  }
}

}  // namespace
}  // namespace vantorix
