// A small Windows program for the tests under wine. Copied under a blocked application's name
// it is a process for the scan to find. Options: --mutex NAME holds that named mutex, as a
// running agent does; --window TITLE shows a top-level window with that title; --hold-clipboard
// keeps the clipboard open, as a program stuck while copying does. It prints "ready" once all
// is in place and runs until it is killed (at most ten minutes). --clipboard-formats instead
// prints the formats on wine's clipboard, one line, each as its number and, for a registered
// one, its name ("8 49345:PNG"), and ends. --version-info EXE prints what Windows reads from
// that program's version resource, one "key=value" a line; --icon-sizes EXE prints the size of
// the icon Windows picks from its first icon group for 16, 32, 48 and 256 pixels ("16:16 ...").
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <vector>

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

int print_version_info(const wchar_t* exe) {
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(exe, &ignored);
  if (size == 0) return 6;
  std::vector<unsigned char> data(size);
  if (!::GetFileVersionInfoW(exe, 0, size, data.data())) return 6;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) ||
      fixed == nullptr) {
    return 7;
  }
  std::wprintf(L"fixed_file=%u.%u.%u.%u\n", HIWORD(fixed->dwFileVersionMS),
               LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
               LOWORD(fixed->dwFileVersionLS));
  std::wprintf(L"fixed_product=%u.%u.%u.%u\n", HIWORD(fixed->dwProductVersionMS),
               LOWORD(fixed->dwProductVersionMS), HIWORD(fixed->dwProductVersionLS),
               LOWORD(fixed->dwProductVersionLS));
  for (const wchar_t* key : {L"ProductName", L"FileVersion", L"ProductVersion", L"FileDescription",
                             L"CompanyName", L"LegalCopyright", L"OriginalFilename"}) {
    wchar_t path[128];
    std::swprintf(path, 128, L"\\StringFileInfo\\040904B0\\%ls", key);
    wchar_t* value = nullptr;
    if (::VerQueryValueW(data.data(), path, reinterpret_cast<void**>(&value), &length) &&
        value != nullptr) {
      std::wprintf(L"%ls=%ls\n", key, value);
    }
  }
  std::fflush(stdout);
  return 0;
}

int print_icon_sizes(const wchar_t* exe) {
  HMODULE module = ::LoadLibraryExW(exe, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) return 8;
  HRSRC group =
      ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
  if (group == nullptr) return 9;
  auto* directory = static_cast<PBYTE>(::LockResource(::LoadResource(module, group)));
  for (int want : {16, 32, 48, 256}) {
    const int id = ::LookupIconIdFromDirectoryEx(directory, TRUE, want, want, LR_DEFAULTCOLOR);
    HRSRC entry = ::FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(3));  // RT_ICON
    int got = 0;
    if (entry != nullptr) {
      auto* bits = static_cast<PBYTE>(::LockResource(::LoadResource(module, entry)));
      HICON icon = ::CreateIconFromResourceEx(bits, ::SizeofResource(module, entry), TRUE,
                                              0x00030000, want, want, LR_DEFAULTCOLOR);
      ICONINFO info{};
      if (icon != nullptr && ::GetIconInfo(icon, &info)) {
        BITMAP bitmap{};
        ::GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
        got = bitmap.bmWidth;
        ::DeleteObject(info.hbmColor);
        ::DeleteObject(info.hbmMask);
      }
      if (icon != nullptr) ::DestroyIcon(icon);
    }
    std::wprintf(L"%d:%d ", want, got);
  }
  std::wprintf(L"\n");
  std::fflush(stdout);
  ::FreeLibrary(module);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 2 && std::wcscmp(argv[1], L"--clipboard-formats") == 0) {
    return print_clipboard_formats();
  }
  if (argc == 3 && std::wcscmp(argv[1], L"--version-info") == 0) return print_version_info(argv[2]);
  if (argc == 3 && std::wcscmp(argv[1], L"--icon-sizes") == 0) return print_icon_sizes(argv[2]);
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
