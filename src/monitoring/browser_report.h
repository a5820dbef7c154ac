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
#include "rules/built_in_ai_rule.h"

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
  // The browsers' built-in assistants in these profiles; may add a source to each profile.
  virtual std::vector<BuiltInAiFinding> built_in_ai(std::vector<BrowserProfile>& /*profiles*/) {
    return {};
  }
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

// A tab that shows a blocked site. Never its title: a page's title may name the student's mail
// or documents, and the site's name says what an exam needs.
struct OpenTabFinding {
  std::string browser;
  std::string profile;
  std::string site;     // the site's display name
  std::string matched;  // "host" or "title" (a tab with no host)
  std::string host;
  std::string keyword;  // the domain or the title words that matched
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
  std::vector<BuiltInAiFinding> built_in_ai;
  std::optional<std::string> processes_problem;  // why the process listing failed
  std::string checked_at;
};

// Reads the sources once and judges what they hold.
BrowsersReport build_browsers_report(BrowserSources& sources, const BrowserTables& tables = {});

// One session change per finding, in the report's order: {what, detail}.
struct BrowserFinding {
  std::string what;  // "ai_extension", "open_tab", "automation", "ai_browser" or "built_in_ai"
  std::string detail;
};
std::vector<BrowserFinding> browser_findings(const BrowsersReport& report);

// The start-up line: "  Browsers: 2 profiles; AI extensions: none; AI tabs: none".
std::string browsers_line(const BrowsersReport& report);

// The /browsers reply, members in the documented order.
Json browsers_record(const BrowsersReport& report, Json changes);

}  // namespace vantorix
