// Windows kept out of screen capture through the real Win32 side, run under wine: a window of
// this test marks itself with SetWindowDisplayAffinity(WDA_EXCLUDEFROMCAPTURE) and the scan
// reads it back. Wine needs a display to make a window; without one the test is skipped.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "platforms/environment_checks.h"
#include "platforms/windows/hidden_window_scan.h"
#include "platforms/windows/win32_api.h"

namespace vantorix {
namespace {

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  return ::DefWindowProcW(hwnd, msg, wparam, lparam);
}

HWND make_window(DWORD ex_style, HWND owner, const wchar_t* title) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = window_proc;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.lpszClassName = L"VantorixHiddenWindowTest";
  ::RegisterClassW(&wc);  // fails harmlessly the second time
  return ::CreateWindowExW(ex_style, wc.lpszClassName, title, WS_POPUP, 20, 20, 200, 80, owner,
                           nullptr, wc.hInstance, nullptr);
}

const HiddenWindow* find(const HiddenWindowList& list, HWND hwnd) {
  for (const HiddenWindow& w : list.windows) {
    if (w.id == static_cast<std::int64_t>(reinterpret_cast<Win32Api::Handle>(hwnd))) return &w;
  }
  return nullptr;
}

TEST(RealWin32HiddenWindows, AnOverlayThatExcludesItselfFromCapture) {
  const DWORD overlay_style = WS_EX_TOPMOST | WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW;
  // A lone high surrogate in the title: the real side turns it into U+FFFD.
  HWND overlay = make_window(overlay_style, nullptr, L"Answers \xD800 here");
  if (overlay == nullptr) GTEST_SKIP() << "no display: wine makes no window without one";
  ::SetLayeredWindowAttributes(overlay, 0, 200, LWA_ALPHA);
  ::ShowWindow(overlay, SW_SHOWNOACTIVATE);
  HWND owned = make_window(0, overlay, L"Owned");
  ASSERT_NE(owned, nullptr);

  ::SetLastError(ERROR_SUCCESS);
  const BOOL set = ::SetWindowDisplayAffinity(overlay, 0x11);  // WDA_EXCLUDEFROMCAPTURE
  const DWORD set_error = ::GetLastError();

  Win32Api& api = system_win32_api();
  const std::uint32_t affinity =
      api.window_display_affinity(reinterpret_cast<Win32Api::Handle>(overlay));
  const std::uint32_t style = api.window_ex_style(reinterpret_cast<Win32Api::Handle>(overlay));
  std::printf(
      "     wine: SetWindowDisplayAffinity(WDA_EXCLUDEFROMCAPTURE) returned %d (error %lu); "
      "GetWindowDisplayAffinity answers 0x%x\n",
      static_cast<int>(set), static_cast<unsigned long>(set_error), affinity);
  EXPECT_EQ(style & overlay_style, overlay_style);
  EXPECT_EQ(api.window_owner(reinterpret_cast<Win32Api::Handle>(owned)),
            reinterpret_cast<Win32Api::Handle>(overlay));
  EXPECT_EQ(api.window_owner(reinterpret_cast<Win32Api::Handle>(overlay)), 0u);
  EXPECT_EQ(api.window_text(reinterpret_cast<Win32Api::Handle>(overlay)),
            "Answers \xEF\xBF\xBD here");

  CheckWarning warning("Hidden window");
  const HiddenWindowList list = scan_hidden_windows(api, warning);
  EXPECT_TRUE(list.supported);
  const HiddenWindow* seen = find(list, overlay);
  if (set) {
    // Kept: read back as set, and listed as the overlay it is.
    EXPECT_EQ(affinity, 0x11u);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->capture, "excluded");
    EXPECT_TRUE(seen->topmost);
    EXPECT_TRUE(seen->click_through);
    EXPECT_FALSE(seen->in_taskbar);
    EXPECT_TRUE(seen->overlay);
    EXPECT_EQ(seen->pid, static_cast<std::int64_t>(::GetCurrentProcessId()));
  } else {
    // Refused (wine does not keep the value): the window reads as WDA_NONE and is not listed.
    EXPECT_NE(set_error, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(affinity, 0u);
    EXPECT_EQ(seen, nullptr);
  }

  ::DestroyWindow(owned);
  ::DestroyWindow(overlay);
  // A window closed between the listing and the query: the query fails, the scan skips it.
  // (Wine's display-affinity query is a stub that answers 0 for any handle, so only the style
  // query can show the closed window here; the fake covers the affinity's failure.)
  EXPECT_THROW(api.window_ex_style(reinterpret_cast<Win32Api::Handle>(overlay)), Win32Error);
  EXPECT_EQ(find(scan_hidden_windows(api, warning), overlay), nullptr);
}

}  // namespace
}  // namespace vantorix
