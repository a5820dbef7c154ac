// A small Windows program for the tests under wine: copied under a blocked application's name
// it is a process for the scan to find; with --mutex NAME it holds that named mutex, as a
// running agent does. It sleeps until it is killed (at most ten minutes).
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  HANDLE mutex = nullptr;
  if (argc == 3 && std::wcscmp(argv[1], L"--mutex") == 0) {
    mutex = ::CreateMutexW(nullptr, TRUE, argv[2]);
    if (mutex == nullptr) return 2;
  }
  std::puts("ready");  // the mutex, if asked for, is held from here on
  std::fflush(stdout);
  ::Sleep(10 * 60 * 1000);
  if (mutex != nullptr) ::CloseHandle(mutex);
  return 0;
}
