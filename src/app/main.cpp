#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/startup.h"
#include "core/error_text.h"
#include "core/logger.h"
#include "core/process_exit.h"
#include "core/process_setup.h"

int main(int argc, char** argv) {
  vantorix::prepare_process();
  std::vector<std::string> args = vantorix::command_line_arguments(argc, argv);
  std::vector<char*> arg_ptrs;
  for (std::string& a : args) arg_ptrs.push_back(a.data());
  arg_ptrs.push_back(nullptr);
  try {
    vantorix::agent_main(static_cast<int>(args.size()), arg_ptrs.data());
  } catch (...) {
    auto err = std::current_exception();
    vantorix::log("\n  UNHANDLED CRASH: " + vantorix::error_text(err));
    vantorix::log("   " + vantorix::trace_text(err));
    std::this_thread::sleep_for(std::chrono::seconds(10));
  }
  vantorix::exit_process(0);
}
