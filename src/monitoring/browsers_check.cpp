#include "monitoring/browsers_check.h"

#include "core/logger.h"
#include "core/state.h"
#include "monitoring/browsers_watch.h"
#include "monitoring/built_in_ai_use.h"
#include "monitoring/shared_run.h"
#include "platforms/browser_built_in_ai.h"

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
  std::vector<BuiltInAiFinding> built_in_ai(std::vector<BrowserProfile>& profiles) override {
    return read_built_in_ai(profiles, *policies_);
  }

  ProcessFacts facts_of(std::int64_t pid) override { return process_facts_of(pid); }

 private:
  std::unique_ptr<BuiltInAiPolicies> policies_ = system_built_in_ai_policies();
};

BrowserWarnings& warnings() {
  static BrowserWarnings* w = new BrowserWarnings();
  return *w;
}

SharedRun<BrowsersReport>& checks() {
  static SharedRun<BrowsersReport>* c = new SharedRun<BrowsersReport>();
  return *c;
}

}  // namespace

BrowserSources& system_browser_sources() {
  static SystemBrowserSources* sources = new SystemBrowserSources();
  return *sources;
}

BrowsersReport check_browsers() { return check_browsers(system_browser_sources()); }

BrowsersReport check_browsers(BrowserSources& sources) {
  return checks().run([&sources] {
    BrowsersReport report = build_browsers_report(sources);
    for (const auto& line : warnings().lines(report)) log(line);
    return report;
  });
}

std::size_t browser_checks_waiting() { return checks().waiting(); }

BrowsersReport check_browsers_for_session() {
  BrowsersReport report = check_browsers();
  StateSnapshot s = state().snapshot();
  built_in_ai_use().observe(s.session_number, s.exam_active, report.built_in_ai, unix_us_now());
  for (const auto& line : browsers_watch().observe(s.session_number, s.exam_active, report)) {
    log(line);
  }
  return report;
}

}  // namespace vantorix
