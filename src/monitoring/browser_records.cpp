// The /browsers reply's records, the session's findings and the start-up line. Privacy: only
// hits are named; the other extensions are counted, the other tabs never leave the report, and a
// tab that is a hit is named by its site and host, never by its title. The findings' details are
// also log lines: what in them came from outside goes through log_value.
#include <algorithm>

#include "core/log_excerpt.h"
#include "monitoring/browser_report.h"

namespace vantorix {
namespace {

std::string where(const std::string& browser, const std::string& profile) {
  return browser + " (" + log_value(profile) + ")";
}

std::string source_status(const BrowserProfile& p, const char* what) {
  for (const BrowserSource& s : p.sources) {
    if (s.what == what) return s.status;
  }
  return "missing";
}

Json profile_record(const BrowserProfile& p, bool running) {
  Json r = Json::object();
  r["browser"] = p.browser;
  r["profile"] = p.profile;
  r["running"] = running;
  return r;
}

Json ai_extension_record(const AiExtensionFinding& h) {
  Json r = Json::object();
  r["browser"] = h.browser;
  r["profile"] = h.profile;
  r["id"] = h.extension.id;
  r["name"] = h.extension.name;
  r["version"] = h.extension.version;
  r["enabled"] = h.extension.enabled;
  r["unpacked"] = h.extension.unpacked;
  r["product"] = h.product.product;
  r["kind"] = h.product.kind;
  return r;
}

Json open_tab_record(const OpenTabFinding& h) {
  Json r = Json::object();
  r["browser"] = h.browser;
  r["profile"] = h.profile;
  r["site"] = h.site;
  r["matched"] = h.matched;
  r["host"] = h.host;
  r["keyword"] = h.keyword;
  return r;
}

Json automation_record(const AutomationFinding& h) {
  Json r = Json::object();
  r["browser"] = h.browser;
  r["pid"] = h.pid;
  r["evidence"] = Json(h.evidence);
  return r;
}

Json ai_browser_record(const AiBrowserFinding& h) {
  Json r = Json::object();
  r["name"] = h.name;
  r["pid"] = h.pid;
  r["process"] = h.process;
  return r;
}

Json built_in_ai_record(const BuiltInAiFinding& h) {
  Json r = Json::object();
  r["browser"] = h.browser;
  r["profile"] = h.profile;
  r["assistant"] = h.assistant;
  r["state"] = h.state;
  r["provider"] = h.provider ? Json(*h.provider) : Json(nullptr);
  r["last_used"] = h.last_used ? Json(*h.last_used) : Json(nullptr);
  r["evidence"] = Json(h.evidence);
  return r;
}

Json source_record(const BrowserProfile& p) {
  Json r = Json::object();
  r["browser"] = p.browser;
  r["profile"] = p.profile;
  r["extensions"] = source_status(p, "extensions");
  r["tabs"] = source_status(p, "tabs");
  r["built_in_ai"] = source_status(p, "built_in_ai");
  return r;
}

template <typename Item, typename Make>
Json list_of(const std::vector<Item>& items, Make make) {
  Json list = Json::array();
  for (const Item& item : items) list.push_back(make(item));
  return list;
}

// "none", or the names found, a few at most.
std::string named(std::vector<std::string> names) {
  if (names.empty()) return "none";
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  constexpr std::size_t kShown = 3;
  std::string out;
  for (std::size_t i = 0; i < names.size() && i < kShown; ++i) {
    out += (i ? ", " : "") + names[i];
  }
  if (names.size() > kShown) out += " and " + std::to_string(names.size() - kShown) + " more";
  return out;
}

}  // namespace

std::vector<BrowserFinding> browser_findings(const BrowsersReport& r) {
  std::vector<BrowserFinding> out;
  for (const AiExtensionFinding& h : r.ai_extensions) {
    out.push_back({"ai_extension",
                   h.product.product + " extension \"" + log_value(h.extension.name) + "\" in " +
                       where(h.browser, h.profile) + (h.extension.enabled ? "" : ", disabled")});
  }
  for (const OpenTabFinding& h : r.open_tabs) {
    out.push_back({"open_tab", h.site + " tab open in " + where(h.browser, h.profile)});
  }
  for (const AutomationFinding& h : r.automation) {
    std::string switches;
    for (const std::string& e : h.evidence) {
      switches += (switches.empty() ? "" : " ") + log_value(e);
    }
    out.push_back({"automation", h.browser + " (pid " + std::to_string(h.pid) +
                                     ") started for remote control: " + switches});
  }
  for (const AiBrowserFinding& h : r.ai_browsers) {
    out.push_back({"ai_browser", h.name + " running (" + log_value(h.process) + ", pid " +
                                     std::to_string(h.pid) + ")"});
  }
  for (const BuiltInAiFinding& h : r.built_in_ai) {
    if (h.state == "in_use") {
      out.push_back({"built_in_ai", h.assistant + " used in " + where(h.browser, h.profile)});
    }
  }
  return out;
}

std::string browsers_line(const BrowsersReport& r) {
  const std::size_t n = r.profiles.size();
  std::vector<std::string> extensions;
  for (const AiExtensionFinding& h : r.ai_extensions) extensions.push_back(h.product.product);
  std::vector<std::string> tabs;
  for (const OpenTabFinding& h : r.open_tabs) tabs.push_back(h.site);
  std::string line = "  Browsers: " + std::to_string(n) + (n == 1 ? " profile" : " profiles") +
                     "; AI extensions: " + named(extensions) + "; AI tabs: " + named(tabs);
  if (!r.automation.empty()) {
    std::vector<std::string> names;
    for (const AutomationFinding& h : r.automation) names.push_back(h.browser);
    line += "; remote-controlled: " + named(names);
  }
  if (!r.ai_browsers.empty()) {
    std::vector<std::string> names;
    for (const AiBrowserFinding& h : r.ai_browsers) names.push_back(h.name);
    line += "; AI browsers: " + named(names);
  }
  return line;
}

Json browsers_record(const BrowsersReport& r, Json changes) {
  Json browsers = Json::array();
  for (const BrowserProfile& p : r.profiles) {
    const bool running =
        std::find(r.running.begin(), r.running.end(), p.browser) != r.running.end();
    browsers.push_back(profile_record(p, running));
  }
  Json record = Json::object();
  record["browsers"] = std::move(browsers);
  record["ai_extensions"] = list_of(r.ai_extensions, ai_extension_record);
  record["other_extensions"] = r.other_extensions;
  record["open_tabs"] = list_of(r.open_tabs, open_tab_record);
  record["automation"] = list_of(r.automation, automation_record);
  record["ai_browsers"] = list_of(r.ai_browsers, ai_browser_record);
  record["built_in_ai"] = list_of(r.built_in_ai, built_in_ai_record);
  record["sources"] = list_of(r.profiles, source_record);
  record["checked_at"] = r.checked_at;
  record["changes"] = std::move(changes);
  return record;
}

}  // namespace vantorix
