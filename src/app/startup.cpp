#include "app/startup.h"

#include <signal.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/banner.h"
#include "app/launch_url.h"
#include "app/monitor.h"
#include "config/ai_extensions.h"
#include "config/blocked_apps.h"
#include "config/blocked_sites.h"
#include "config/settings.h"
#include "core/error_text.h"
#include "core/fd_limit.h"
#include "core/logger.h"
#include "core/process_exit.h"
#include "core/process_setup.h"
#include "core/security.h"
#include "core/state.h"
#include "monitoring/browsers_check.h"
#include "monitoring/environment_watch.h"
#include "monitoring/integrity.h"
#include "monitoring/scanner.h"
#include "persistence/exam_data.h"
#include "platforms/agent_port_probe.h"
#include "platforms/platform_backend.h"
#include "protocol_handler/protocol_handler.h"
#include "server/handler.h"
#include "server/http_server.h"
#include "tray/tray_status.h"

namespace vantorix {
namespace {

bool check_single_instance() {
  try {
    return get_platform().check_single_instance();
  } catch (...) {
    log("  Warning: Single instance check failed: " + error_text(std::current_exception()));
    return !is_port_in_use(PORT);
  }
}

// Three attempts, one second apart; the third failure ends the process.
std::unique_ptr<StableServer> bind_server() {
  for (int attempt = 1;; ++attempt) {
    try {
      return std::make_unique<StableServer>("127.0.0.1", PORT, serve_connection);
    } catch (const OsError& e) {
      log("  Warning: Server bind attempt " + std::to_string(attempt) + "/3 failed: " + e.what());
    }
    if (attempt == 3) {
      log("  ERROR: Could not start server after 3 attempts");
      exit_process(1);
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
}

}  // namespace

void agent_main(int argc, char** argv) {
  // The shared instances, logger first; the identity store's load warning precedes the banner.
  logger();
  // Many client connections must not leave the detectors without descriptors (the server also
  // keeps a reserve from this limit).
  if (auto err = raise_open_file_limit()) {
    log("  Warning: Could not raise the open-file limit: " + *err);
  }
  state();
  rate_limiter();
  exam_persistence();
  const bool optional_available = protocol_handler::available();
  if (!optional_available) {
    log("  Warning: Optional modules not available: " + protocol_handler::unavailable_reason());
  }

  const std::string platform_name = get_platform_name();
  const std::size_t ai_ext_count = ai_extension_pattern_count();
  log(banner_text(platform_name, blocked_app_count(), blocked_site_count(), ai_ext_count));

  std::optional<std::string> protocol_url;
  if (argc > 1) {
    std::string first = argv[1];
    if (first.rfind(std::string(PROTOCOL) + "://", 0) == 0) {
      protocol_url = first;
      log("  Launched via protocol");
    }
  }

  if (is_port_in_use(PORT)) {
    log("  Warning: Agent already running on port " + std::to_string(PORT));
    if (protocol_url) notify_existing_instance(*protocol_url, PORT);
    exit_process(0);
  }
  set_scan_listener([](bool clean) {
    try {
      update_tray_status(clean);
    } catch (...) {
      // The tray logs its own failures.
    }
  });
  set_agent_port_probe([] { return is_port_in_use(PORT); });
  if (!check_single_instance()) {
    log("  Warning: Agent already running!");
    exit_process(1);
  }

  log("  Setting up...");
  if (optional_available) {
    try {
      protocol_handler::ensure_protocol_registered(std::string(PROTOCOL));
    } catch (...) {
      log("  Warning: Protocol registration: " + error_text(std::current_exception()));
    }
  }
  if (protocol_url) handle_protocol_launch(*protocol_url);

  TrayIcon* tray = nullptr;
  if (optional_available) {
    try {
      tray = setup_tray(state());
      log("  Tray icon initialized");
    } catch (...) {
      auto err = std::current_exception();
      log("  Warning: Tray setup failed: " + error_text(err));
      log("     " + trace_text(err));
    }
  }

  log("  Tracking " + std::to_string(blocked_app_count()) + " apps");
  log("  Tracking " + std::to_string(blocked_site_count()) + " sites");
  log("  Tracking " + std::to_string(ai_ext_count) + "+ AI extensions");
  try {
    if (auto line = get_platform().desktop_coverage_line()) log(*line);
  } catch (...) {
    log("  Warning: Desktop check failed: " + error_text(std::current_exception()));
  }
  if (const std::string line = process_setup_line(); !line.empty()) log(line);
  try {
    // The executable's hash and signature are taken once, of the file as it was started.
    (void)executable_sha256();
    (void)own_signature();
  } catch (...) {
    log("  Warning: Integrity check failed: " + error_text(std::current_exception()));
  }
  try {
    // The virtual-machine verdict is taken here, once; a session a launch URL started takes
    // this look as its baseline.
    log(environment_line(check_environment_for_session()));
  } catch (...) {
    log("  Warning: Environment check failed: " + error_text(std::current_exception()));
  }
  try {
    log(browsers_line(check_browsers()));
  } catch (...) {
    log("  Warning: Browser check failed: " + error_text(std::current_exception()));
  }

  try {
    print_scan(full_scan());
  } catch (...) {
    auto err = std::current_exception();
    log("  Warning: Initial scan error: " + error_text(err));
    log("     " + trace_text(err));
  }

  start_background_monitor();

  log("\n  API: http://127.0.0.1:" + std::to_string(PORT));
  log("  Protocol: " + std::string(PROTOCOL) + "://start?token=xxx");
  log("\n   Ready.\n");

  std::unique_ptr<StableServer> server = bind_server();

  StableServer::install_interrupt_handler();
  try {
    server->serve_forever_safe();
  } catch (const ServerInterrupted&) {
    log("\n  Shutting down (Ctrl+C)...");
  } catch (...) {
    auto err = std::current_exception();
    log("\n  FATAL SERVER ERROR: " + error_text(err));
    log("   " + trace_text(err));
  }
  StableServer::restore_default_interrupt();

  log("  Cleaning up...");
  state().clear_server_running();
  server->shutdown_safe();
  if (tray != nullptr) {
    try {
      stop_tray(tray);
      // main returns only after the tray thread has left its loop.
      join_tray(tray, std::chrono::seconds(5));
    } catch (...) {
    }
  }
  try {
    get_platform().release_single_instance();
  } catch (...) {
  }
  log("  Agent stopped.");
}

}  // namespace vantorix
