#include <winsock2.h>
// after winsock2.h
#include <shellapi.h>
#include <windows.h>

#include "core/process_setup.h"
#include "platforms/windows/wide_text.h"

namespace vantorix {

void prepare_process() {
  ::SetConsoleOutputCP(CP_UTF8);
  ::SetConsoleCP(CP_UTF8);
  WSADATA data;
  ::WSAStartup(MAKEWORD(2, 2), &data);
}

std::vector<std::string> command_line_arguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(from_wide(wide[i]));
  ::LocalFree(wide);
  return args;
}

}  // namespace vantorix
