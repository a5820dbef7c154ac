#include <signal.h>

#include <chrono>
#include <thread>

#include "app/startup.h"
#include "core/error_text.h"
#include "core/logger.h"
#include "core/process_exit.h"

int main(int argc, char** argv) {
  // A client that goes away must not end the agent through a broken pipe.
  ::signal(SIGPIPE, SIG_IGN);
  try {
    vantorix::agent_main(argc, argv);
  } catch (...) {
    auto err = std::current_exception();
    vantorix::log("\n  UNHANDLED CRASH: " + vantorix::error_text(err));
    vantorix::log("   " + vantorix::trace_text(err));
    std::this_thread::sleep_for(std::chrono::seconds(10));
  }
  vantorix::exit_process(0);
}
