#include "monitoring/browsers_check.h"

#include "core/logger.h"
#include "core/state.h"
#include "monitoring/browsers_watch.h"

namespace vantorix {
namespace {

class SystemBrowserSources : public BrowserSources {
 public:
  std::vector<BrowserProfile> profiles(const std::vector<RunningBrowser>& running) override {
    return read_browser_profiles(browser_roots(), running);
  }
  void for_each_process(const std::function<void(const ProcessInfo&)>& visit) override {
    system_processes().for_each(visit);
  }
  std::optional<ProcessCommand> command_of(std::int64_t pid) override {
    return process_command_of(pid);
  }
  ProcessFacts facts_of(std::int64_t pid) override { return process_facts_of(pid); }
};

BrowserWarnings& warnings() {
  static BrowserWarnings* w = new BrowserWarnings();
  return *w;
}

}  // namespace

BrowserSources& system_browser_sources() {
  static SystemBrowserSources* sources = new SystemBrowserSources();
  return *sources;
}

BrowsersReport check_browsers() {
  BrowsersReport report = build_browsers_report(system_browser_sources());
  for (const auto& line : warnings().lines(report)) log(line);
  return report;
}

BrowsersReport check_browsers_for_session() {
  BrowsersReport report = check_browsers();
  StateSnapshot s = state().snapshot();
  for (const auto& line : browsers_watch().observe(s.session_number, s.exam_active, report)) {
    log(line);
  }
  return report;
}

}  // namespace vantorix
