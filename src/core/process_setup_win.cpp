#include <winsock2.h>
// after winsock2.h
#include <shellapi.h>
#include <windows.h>

#include <atomic>

#include "core/process_setup.h"
#include "platforms/windows/wide_text.h"

namespace vantorix {
namespace {

// The console's output code page before this process changed it; 0 when unchanged. The console
// outlives the process and is shared with the student's shell, which keeps whatever is set.
std::atomic<UINT> g_previous_output_page{0};

// Called by the loader as the process ends, however it ends short of being killed: exit_process
// ends at once, without the C library's exit handlers.
void NTAPI on_process_end(PVOID, DWORD reason, PVOID) {
  if (reason != DLL_PROCESS_DETACH) return;
  if (UINT page = g_previous_output_page.exchange(0); page != 0) ::SetConsoleOutputCP(page);
}

}  // namespace
}  // namespace vantorix

// The executable's own thread-local-storage callbacks, which the loader runs at process end.
extern "C" __attribute__((section(".CRT$XLV"), used))
const PIMAGE_TLS_CALLBACK vantorix_process_end_callback = vantorix::on_process_end;

namespace vantorix {

void prepare_process() {
  // Only the output is UTF-8: the input code page is what the student's shell reads with.
  const UINT previous = ::GetConsoleOutputCP();  // 0 without a console
  if (previous != 0 && previous != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) {
    g_previous_output_page = previous;
  }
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

std::string process_setup_line() {
  const UINT page = ::GetACP();
  return "  Code page: " + std::to_string(page) +
         (page == CP_UTF8 ? " (UTF-8)" : " (not UTF-8: the manifest's code page was not applied)");
}

}  // namespace vantorix
