#include "server/request_values.h"

namespace vantorix {

std::optional<std::string> text_member(const Json& body, const char* name) {
  if (!body.is_object()) return std::nullopt;
  auto it = body.find(name);
  if (it == body.end() || !it->is_string()) return std::nullopt;
  std::string value = it->get<std::string>();
  if (value.empty()) return std::nullopt;
  return value;
}

bool refused_by_tab_lock(const StateSnapshot& s, const std::optional<std::string>& tab) {
  return s.exam_active && s.locked_tab_id && !s.locked_tab_id->empty() && tab && !tab->empty() &&
         *tab != *s.locked_tab_id;
}

Json tab_lock_reply() {
  Json reply = Json::object();
  reply["error"] = "instance_locked";
  reply["message"] = "Exam locked to another tab";
  return reply;
}

void add_scan_summary(Json& reply, const Json& scan) {
  Json apps = Json::array();
  for (const auto& hit : scan["blocked_apps"]) apps.push_back(hit["name"]);
  Json sites = Json::array();
  for (auto it = scan["ai_tabs"].begin(); it != scan["ai_tabs"].end(); ++it) {
    sites.push_back(it.key());
  }
  Json tools = Json::array();
  for (const auto& hit : scan["ai_extensions"]) {
    Json t = Json::object();
    t["name"] = hit["name"];
    t["editor"] = hit["editor"];
    t["type"] = hit["type"];
    tools.push_back(t);
  }
  reply["blocked_apps"] = apps;
  reply["ai_tabs"] = sites;
  reply["ai_extensions"] = tools;
}

}  // namespace vantorix
