#include "persistence/identity_records.h"

#include <limits>

#include "core/utf8.h"
#include "persistence/exam_data.h"

namespace vantorix {
namespace {

Json text_or_null(const std::optional<std::string>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace

Json make_exam_record(const std::string& exam_id, const std::optional<std::string>& session_id,
                      const std::string& browser_info, const std::string& now) {
  Json record = Json::object();
  record["exam_id"] = exam_id;
  record["first_browser"] = browser_info;
  record["first_session_id"] = text_or_null(session_id);
  record["current_browser"] = browser_info;
  record["current_session_id"] = text_or_null(session_id);
  record["first_seen"] = now;
  record["last_seen"] = now;
  record["session_count"] = 1;
  record["violations"] = Json::array();
  return record;
}

Json make_browser_switch(const std::string& original_browser, const std::string& detected_browser,
                         const std::string& now) {
  Json v = Json::object();
  v["type"] = "BROWSER_SWITCH";
  v["severity"] = "CRITICAL";
  v["original_browser"] = original_browser;
  v["detected_browser"] = detected_browser;
  v["timestamp"] = now;
  v["description"] = "Browser changed from " + ExamPersistence::_short_browser(original_browser) +
                     " to " + ExamPersistence::_short_browser(detected_browser);
  return v;
}

Json make_session_reset(std::string_view original_session_id, std::string_view new_session_id,
                        std::int64_t session_count, const std::string& now) {
  Json v = Json::object();
  v["type"] = "SESSION_RESET";
  v["severity"] = "HIGH";
  v["original_session"] = shorten(original_session_id, kShownIdLength);
  v["new_session"] = shorten(new_session_id, kShownIdLength);
  v["session_count"] = session_count;
  v["timestamp"] = now;
  v["description"] = "Session reset detected (attempt #" + std::to_string(session_count) + ")";
  return v;
}

Json make_identity_result(const std::string& exam_id, std::int64_t session_count,
                          const Json& violations, const std::string& device_id) {
  Json result = Json::object();
  result["exam_id"] = exam_id;
  result["session_count"] = session_count;
  result["is_first_session"] = session_count == 1;
  result["violations"] = violations;
  result["device_id"] = device_id;
  return result;
}

std::string text_member(const Json& record, std::string_view key) {
  auto it = record.find(key);
  if (it == record.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

std::optional<std::int64_t> integer_member(const Json& record, std::string_view key) {
  auto it = record.find(key);
  if (it == record.end()) return std::nullopt;
  if (it->is_number_unsigned()) {
    // Counts beyond the signed range are held at its top rather than wrapping.
    auto value = it->get<std::uint64_t>();
    constexpr auto kTop = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(value > kTop ? kTop : value);
  }
  if (it->is_number_integer()) return it->get<std::int64_t>();
  return std::nullopt;
}

}  // namespace vantorix
