#include "tray/notify_icon_win.h"

#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/error_text.h"
#include "core/logger.h"
#include "platforms/windows/wide_text.h"

namespace vantorix {
namespace {

constexpr UINT kIconMessage = WM_APP + 1;     // the notification area reports mouse events
constexpr UINT kVerdictMessage = WM_APP + 2;  // wParam: 1 clean, 0 issues
constexpr UINT kStopMessage = WM_APP + 3;
constexpr UINT kIconId = 1;
constexpr UINT_PTR kRetryTimer = 1;
constexpr UINT kRetryMillis = 1000;
// Menu command identifiers: the entry's place in TRAY_MENU, plus one (0 means "nothing picked").
constexpr UINT kFirstCommand = 1;
constexpr const wchar_t* kWindowClass = L"VantorixTrayWindow";

[[noreturn]] void fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + win32_error_text(::GetLastError()));
}

// A 32-bit icon whose alpha channel comes from the drawing; the mask is all "opaque" so that
// only the alpha decides.
HICON make_icon(const RgbaImage& image) {
  const int n = image.size();
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = n;
  header.bV5Height = n;  // rows bottom to top: the one layout every icon consumer reads right
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = ::GetDC(nullptr);
  HBITMAP colour = ::CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header),
                                      DIB_RGB_COLORS, &bits, nullptr, 0);
  if (screen != nullptr) ::ReleaseDC(nullptr, screen);
  if (colour == nullptr || bits == nullptr) {
    const DWORD err = ::GetLastError();
    if (colour != nullptr) ::DeleteObject(colour);
    ::SetLastError(err);
    fail("CreateDIBSection");
  }
  auto* out = static_cast<unsigned char*>(bits);
  const std::vector<std::uint8_t>& in = image.bytes();
  const std::size_t row = static_cast<std::size_t>(n) * 4;
  for (std::size_t y = 0; y < static_cast<std::size_t>(n); ++y) {
    const std::uint8_t* from = in.data() + y * row;
    unsigned char* to = out + (static_cast<std::size_t>(n) - 1 - y) * row;
    for (std::size_t i = 0; i < row; i += 4) {
      to[i] = from[i + 2];
      to[i + 1] = from[i + 1];
      to[i + 2] = from[i];
      to[i + 3] = from[i + 3];
    }
  }
  const std::vector<unsigned char> zeros(static_cast<std::size_t>(n) * ((n + 15) / 16) * 2, 0);
  HBITMAP mask = ::CreateBitmap(n, n, 1, 1, zeros.data());
  if (mask == nullptr) {
    ::DeleteObject(colour);
    fail("CreateBitmap");
  }
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmMask = mask;
  info.hbmColor = colour;
  HICON icon = ::CreateIconIndirect(&info);
  const DWORD err = ::GetLastError();
  ::DeleteObject(mask);
  ::DeleteObject(colour);
  if (icon == nullptr) {
    ::SetLastError(err);
    fail("CreateIconIndirect");
  }
  return icon;
}

void copy_tip(NOTIFYICONDATAW& data, std::string_view title) {
  const std::wstring tip = to_wide(title);
  const std::size_t n = std::min(tip.size(), std::size(data.szTip) - 1);
  std::wmemcpy(data.szTip, tip.data(), n);
  data.szTip[n] = L'\0';
}

}  // namespace

int notify_icon_size(unsigned dpi) {
  const int size = ::GetSystemMetricsForDpi(SM_CXSMICON, dpi != 0 ? dpi : USER_DEFAULT_SCREEN_DPI);
  return size > 0 ? size : ::GetSystemMetrics(SM_CXSMICON);
}

RgbaImage notify_icon_image(bool is_clean, unsigned dpi) {
  return draw_shield_sized(is_clean ? "green" : "red", notify_icon_size(dpi));
}

struct NotifyIconWindow::Native {
  HWND window = nullptr;
  HMENU menu = nullptr;
  HICON icon = nullptr;
  DWORD thread_id = 0;
  UINT taskbar_created = 0;
  bool added = false;
  // An update failed and was logged; quiet until the icon shows an update again.
  bool update_failing = false;
  bool clean = true;  // the verdict the icon shows
  std::string title;
  ActionHandler on_action;

  NOTIFYICONDATAW icon_data(UINT flags) const {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = kIconId;
    data.uFlags = flags;
    data.uCallbackMessage = kIconMessage;
    data.hIcon = icon;
    copy_tip(data, title);
    return data;
  }

  // Adds the icon; while the notification area is not there yet, tries again every second.
  void add_icon() {
    NOTIFYICONDATAW data = icon_data(NIF_MESSAGE | NIF_ICON | NIF_TIP);
    // An icon the notification area still knows refuses NIM_ADD; modifying it shows it is there.
    added = ::Shell_NotifyIconW(NIM_ADD, &data) != FALSE ||
            ::Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
    if (added) {
      update_failing = false;
      ::KillTimer(window, kRetryTimer);
    } else {
      ::SetTimer(window, kRetryTimer, kRetryMillis, nullptr);
    }
  }

  void remove_icon() {
    ::KillTimer(window, kRetryTimer);
    if (!added) return;
    NOTIFYICONDATAW data = icon_data(0);
    ::Shell_NotifyIconW(NIM_DELETE, &data);
    added = false;
  }

  // One line for a run of failed updates (Explorer restarted or killed fails every one).
  void update_failed(const std::string& why) {
    if (!update_failing) log("  ⚠️ Tray status update failed: " + why);
    update_failing = true;
  }

  // A new image for every verdict, as the tooltip changes with it, drawn for the scale of the
  // monitor at this moment (the student may have changed it).
  void show_verdict(bool is_clean) {
    HICON next = nullptr;
    try {
      next = make_icon(notify_icon_image(is_clean, ::GetDpiForWindow(window)));
    } catch (...) {
      update_failed(error_text(std::current_exception()));
      return;
    }
    HICON previous = icon;
    icon = next;
    clean = is_clean;
    title = std::string(tray_title_for(is_clean));
    if (added) {
      NOTIFYICONDATAW data = icon_data(NIF_ICON | NIF_TIP);
      if (::Shell_NotifyIconW(NIM_MODIFY, &data)) {
        update_failing = false;
      } else {
        update_failed("Shell_NotifyIconW: " + win32_error_text(::GetLastError()) +
                      "; adding the icon again");
        // The notification area no longer knows the icon: add it anew, now or by the timer.
        added = false;
        add_icon();
      }
    }
    // The notification area keeps its own copy: the old image goes whatever became of the update.
    if (previous != nullptr) ::DestroyIcon(previous);
  }

  void show_menu() {
    if (menu == nullptr) return;
    POINT at{};
    ::GetCursorPos(&at);
    // Without this the menu would not close when the user clicks elsewhere.
    ::SetForegroundWindow(window);
    const UINT picked = static_cast<UINT>(::TrackPopupMenu(
        menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, 0, window, nullptr));
    ::PostMessageW(window, WM_NULL, 0, 0);
    if (picked < kFirstCommand || picked >= kFirstCommand + TRAY_MENU.size()) return;
    const TrayAction action = TRAY_MENU[picked - kFirstCommand].action;
    if (action == TrayAction::none) return;
    try {
      on_action(action);
    } catch (...) {
      log("  ⚠️ Tray menu action failed: " + error_text(std::current_exception()));
    }
  }

  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kIconMessage) {
      const UINT event = LOWORD(lparam);
      if (event == WM_RBUTTONUP || event == WM_CONTEXTMENU) show_menu();
      return 0;
    }
    if (message == kVerdictMessage) {
      show_verdict(wparam != 0);
      return 0;
    }
    if (message == kStopMessage) {
      remove_icon();
      ::PostQuitMessage(0);
      return 0;
    }
    if (message == WM_TIMER && wparam == kRetryTimer) {
      add_icon();
      return 0;
    }
    if (taskbar_created != 0 && message == taskbar_created) {
      // The notification area was (re)made, which is also what a change of the display scale
      // does: icons added before are gone, and the new one is drawn for the scale now.
      added = false;
      show_verdict(clean);
      add_icon();
      return 0;
    }
    if (message == WM_DPICHANGED) {
      show_verdict(clean);
      return 0;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
  }
};

namespace {

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* native =
      reinterpret_cast<NotifyIconWindow::Native*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (native == nullptr || native->window != window) {
    return ::DefWindowProcW(window, message, wparam, lparam);
  }
  return native->handle(message, wparam, lparam);
}

HMENU make_menu() {
  HMENU menu = ::CreatePopupMenu();
  if (menu == nullptr) fail("CreatePopupMenu");
  UINT command = kFirstCommand;
  for (const TrayMenuItem& item : TRAY_MENU) {
    BOOL ok = FALSE;
    if (item.separator) {
      ok = ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      const std::wstring text = to_wide(item.text);
      ok = ::AppendMenuW(menu, MF_STRING | (item.enabled ? MF_ENABLED : MF_GRAYED), command,
                         text.c_str());
    }
    if (!ok) {
      const DWORD err = ::GetLastError();
      ::DestroyMenu(menu);
      ::SetLastError(err);
      fail("AppendMenuW");
    }
    ++command;
  }
  return menu;
}

}  // namespace

NotifyIconWindow::NotifyIconWindow(std::string_view title, ActionHandler on_action)
    : native_(std::make_unique<Native>()) {
  native_->title = std::string(title);
  native_->on_action = std::move(on_action);
  native_->thread_id = ::GetCurrentThreadId();
  native_->taskbar_created = ::RegisterWindowMessageW(L"TaskbarCreated");

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = window_proc;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.lpszClassName = kWindowClass;
  if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    fail("RegisterClassExW");
  }
  // A hidden top-level window, never shown: the menu needs a window that can come to the
  // foreground, which a message-only window cannot; without a title the window scans skip it.
  HWND window = ::CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, L"", WS_POPUP, 0, 0, 0, 0,
                                  nullptr, nullptr, wc.hInstance, native_.get());
  if (window == nullptr) fail("CreateWindowExW");
  native_->window = window;
  try {
    native_->menu = make_menu();
  } catch (...) {
    // The icon goes on without its menu.
    log("  ⚠️ Tray menu creation failed: " + error_text(std::current_exception()));
  }
}

NotifyIconWindow::~NotifyIconWindow() {
  native_->remove_icon();
  if (native_->menu != nullptr) ::DestroyMenu(native_->menu);
  HWND window = native_->window;
  native_->window = nullptr;
  ::DestroyWindow(window);
  if (native_->icon != nullptr) ::DestroyIcon(native_->icon);
}

void NotifyIconWindow::run(bool is_clean) {
  native_->clean = is_clean;
  native_->icon = make_icon(notify_icon_image(is_clean, ::GetDpiForWindow(native_->window)));
  native_->add_icon();
  MSG message;
  for (;;) {
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) break;
    if (got < 0) fail("GetMessageW");
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  native_->remove_icon();
}

bool NotifyIconWindow::post_verdict(bool is_clean) {
  return ::PostMessageW(native_->window, kVerdictMessage, is_clean ? 1 : 0, 0) != FALSE;
}

bool NotifyIconWindow::post_stop() {
  return ::PostMessageW(native_->window, kStopMessage, 0, 0) != FALSE;
}

void NotifyIconWindow::stop_here() {
  native_->remove_icon();
  ::PostQuitMessage(0);
}

bool NotifyIconWindow::on_own_thread() const {
  return ::GetCurrentThreadId() == native_->thread_id;
}

}  // namespace vantorix
