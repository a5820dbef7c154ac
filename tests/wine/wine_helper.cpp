// A small Windows program for the tests under wine. Copied under a blocked application's name
// it is a process for the scan to find. Options: --mutex NAME holds that named mutex, as a
// running agent does; --window TITLE shows a top-level window with that title; --hold-clipboard
// keeps the clipboard open, as a program stuck while copying does. It prints "ready" once all
// is in place and runs until it is killed (at most ten minutes). --clipboard-formats instead
// prints the formats on wine's clipboard, one line, each as its number and, for a registered
// one, its name ("8 49345:PNG"), and ends.
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  return ::DefWindowProcW(hwnd, msg, wparam, lparam);
}

HWND make_window(const wchar_t* title, HWND parent) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = window_proc;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.lpszClassName = L"VantorixTestWindow";
  ::RegisterClassW(&wc);  // fails harmlessly the second time
  return ::CreateWindowExW(0, wc.lpszClassName, title, WS_OVERLAPPEDWINDOW, 40, 40, 320, 120,
                           parent, nullptr, wc.hInstance, nullptr);
}

bool show_window(const wchar_t* title) {
  HWND hwnd = make_window(title, nullptr);
  if (hwnd == nullptr) return false;
  ::ShowWindow(hwnd, SW_SHOWNORMAL);
  ::UpdateWindow(hwnd);
  return true;
}

int print_clipboard_formats() {
  if (!::OpenClipboard(nullptr)) return 5;
  for (UINT format = ::EnumClipboardFormats(0); format != 0;
       format = ::EnumClipboardFormats(format)) {
    wchar_t name[128];
    const int n = ::GetClipboardFormatNameW(format, name, 128);
    if (n > 0) {
      std::wprintf(L"%u:%ls ", format, name);
    } else {
      std::wprintf(L"%u ", format);
    }
  }
  ::CloseClipboard();
  std::wprintf(L"\n");
  std::fflush(stdout);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 2 && std::wcscmp(argv[1], L"--clipboard-formats") == 0) {
    return print_clipboard_formats();
  }
  for (int i = 1; i < argc; ++i) {
    if (std::wcscmp(argv[i], L"--mutex") == 0 && i + 1 < argc) {
      if (::CreateMutexW(nullptr, TRUE, argv[++i]) == nullptr) return 2;
    } else if (std::wcscmp(argv[i], L"--window") == 0 && i + 1 < argc) {
      if (!show_window(argv[++i])) return 3;
    } else if (std::wcscmp(argv[i], L"--hold-clipboard") == 0) {
      // Opened for a window: wine lets every opening without an owner window share the
      // clipboard, while one opened for a window shuts out all others, as Windows does.
      if (!::OpenClipboard(make_window(L"holder", HWND_MESSAGE))) return 4;
    }
  }
  std::puts("ready");
  std::fflush(stdout);
  // Windows need their messages handled; the timer ends the program after ten minutes.
  ::SetTimer(nullptr, 0, 10 * 60 * 1000, nullptr);
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER) break;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return 0;
}
