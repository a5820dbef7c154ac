#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/ai_browsers.h"
#include "config/browser_processes.h"
#include "core/json.h"
#include "platforms/browser_profiles.h"
#include "platforms/process_command.h"
#include "platforms/process_facts.h"
#include "platforms/process_list.h"

namespace vantorix {

// Where the browser checks read their facts: the profiles' files and the running processes.
class BrowserSources {
 public:
  virtual ~BrowserSources() = default;
  // The profiles, with the tabs of those the running browsers have open.
  virtual std::vector<BrowserProfile> profiles(const std::vector<RunningBrowser>& running) = 0;
  // Throws when the listing itself fails.
  virtual void for_each_process(const std::function<void(const ProcessInfo&)>& visit) = 0;
  virtual std::optional<ProcessCommand> command_of(std::int64_t pid) = 0;
  // Asked of the browsers' main processes only.
  virtual ProcessFacts facts_of(std::int64_t pid) = 0;
};

// What an AI extension is, as the AI table names it.
struct AiExtensionProduct {
  std::string product;
  std::string kind;  // "assistant", "writing" or "homework_help"
};
using AiExtensionMatcher =
    std::function<std::optional<AiExtensionProduct>(const BrowserExtension& extension)>;
// The AI table's matcher.
AiExtensionMatcher ai_table_matcher();

// The tables a report is judged by: this build's system's unless a test names another's.
struct BrowserTables {
  std::span<const BrowserProcessRow> browsers = BROWSER_PROCESSES;
  std::span<const AiBrowserRow> ai_browsers = AI_BROWSERS;
  bool windows = THIS_SYSTEM == TableSystem::kWindows;  // switches may start with '/'
  AiExtensionMatcher ai_extension;                      // empty: the AI table's own matcher
};

struct AiExtensionFinding {
  std::string browser;
  std::string profile;
  BrowserExtension extension;
  AiExtensionProduct product;
};

struct OpenTabFinding {
  std::string browser;
  std::string profile;
  std::string title;
  std::string host;
  std::string keyword;
  std::string site;  // the site's display name, for the session's changes
};

struct AutomationFinding {
  std::string browser;
  std::int64_t pid = 0;
  std::vector<std::string> evidence;
};

struct AiBrowserFinding {
  std::string name;
  std::int64_t pid = 0;
  std::string process;
};

// What the browser checks found at one moment.
struct BrowsersReport {
  std::vector<BrowserProfile> profiles;
  std::vector<std::string> running;              // browsers with a running process, by name
  std::vector<RunningBrowser> running_browsers;  // their main processes
  std::vector<AiExtensionFinding> ai_extensions;
  std::size_t other_extensions = 0;
  std::vector<OpenTabFinding> open_tabs;
  std::vector<AutomationFinding> automation;
  std::vector<AiBrowserFinding> ai_browsers;
  std::optional<std::string> processes_problem;  // why the process listing failed
  std::string checked_at;
};

// Reads the sources once and judges what they hold.
BrowsersReport build_browsers_report(BrowserSources& sources, const BrowserTables& tables = {});

// One session change per finding, in the report's order: {what, detail}.
struct BrowserFinding {
  std::string what;  // "ai_extension", "open_tab", "automation" or "ai_browser"
  std::string detail;
};
std::vector<BrowserFinding> browser_findings(const BrowsersReport& report);

// The start-up line: "  Browsers: 2 profiles; AI extensions: none; AI tabs: none".
std::string browsers_line(const BrowsersReport& report);

// The /browsers reply, members in the documented order.
Json browsers_record(const BrowsersReport& report, Json changes);

}  // namespace vantorix
