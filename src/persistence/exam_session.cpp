#include <limits>

#include "core/log_excerpt.h"
#include "core/logger.h"
#include "core/timestamps.h"
#include "core/utf8.h"
#include "persistence/exam_data.h"
#include "persistence/identity_records.h"

namespace vantorix {
namespace {

// A record that is missing, empty or not an object counts as none.
bool is_usable_record(const Json* record) {
  return record != nullptr && record->is_object() && !record->empty();
}

std::int64_t plus_one(std::int64_t count) {
  return count < std::numeric_limits<std::int64_t>::max() ? count + 1 : count;
}

}  // namespace

Json ExamPersistence::start_exam_session(const std::string& exam_id,
                                         const std::optional<std::string>& session_id,
                                         const std::string& browser_info) {
  std::lock_guard<std::mutex> guard(lock_);
  Json violations = Json::array();
  const std::string now = iso_now();

  Json& exams = data_["exams"];  // always an object: the load sets aside any other document
  auto found = exams.find(exam_id);
  const Json* existing = found == exams.end() ? nullptr : &*found;

  Json record;
  if (is_usable_record(existing)) {
    record = *existing;

    const std::string first = text_member(record, "first_browser");
    if (!first.empty() && !browser_info.empty() && first != browser_info) {
      violations.push_back(make_browser_switch(first, browser_info, now));
      log("  🚨 BROWSER SWITCH DETECTED!");
      log("     Original: " + excerpt_for_log(_short_browser(first)));
      log("     Current:  " + excerpt_for_log(_short_browser(browser_info)));
    }

    const std::string current = text_member(record, "current_session_id");
    if (session_id && !session_id->empty() && !current.empty() && current != *session_id) {
      const std::int64_t count = plus_one(integer_member(record, "session_count").value_or(1));
      record["session_count"] = count;
      violations.push_back(
          make_session_reset(text_member(record, "first_session_id"), *session_id, count, now));
      log("  🚨 SESSION RESET DETECTED!");
      log("     This is session attempt #" + std::to_string(count));
    }

    record["current_session_id"] = session_id ? Json(*session_id) : Json(nullptr);
    record["current_browser"] = browser_info;
    record["last_seen"] = now;
    if (!violations.empty()) {
      Json& list = record["violations"];
      if (!list.is_array()) list = Json::array();
      for (const auto& v : violations) list.push_back(v);
    }
  } else {
    record = make_exam_record(exam_id, session_id, browser_info, now);
    log("  📝 New exam registered: " + excerpt_for_log(shorten(exam_id, kShownIdLength)));
    log("     Browser: " + excerpt_for_log(_short_browser(browser_info)));
  }

  const std::int64_t session_count = integer_member(record, "session_count").value_or(1);
  exams[exam_id] = std::move(record);
  _save_data();
  return make_identity_result(exam_id, session_count, violations, device_id_);
}

}  // namespace vantorix
