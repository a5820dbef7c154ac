// POST /start, GET /status, GET /detailed, POST /stop.
#include "config/settings.h"
#include "core/error_text.h"
#include "core/log_excerpt.h"
#include "core/logger.h"
#include "core/security.h"
#include "core/state.h"
#include "core/utf8.h"
#include "monitoring/environment_watch.h"
#include "monitoring/scanner.h"
#include "persistence/exam_data.h"
#include "server/handler.h"
#include "server/request_values.h"

namespace vantorix {

void SafeHandler::handle_start() {
  Validation v = _validate_request();
  if (!v.ok) return _error(v.error, 403, v.origin);

  if (!body().is_object()) throw std::runtime_error("request body is not a JSON object");
  std::optional<std::string> tab_id = text_member(body(), "tab_id");
  if (!tab_id) tab_id = _get_tab_id();

  StateSnapshot before = state().snapshot();
  if (refused_by_tab_lock(before, tab_id)) {
    const std::string& locked = *before.locked_tab_id;
    log("  🚫 REJECTED: Tab " + excerpt_for_log(shorten(*tab_id, 20)) + " — exam locked to " +
        excerpt_for_log(shorten(locked, 20)));
    Json reply = Json::object();
    reply["error"] = "instance_locked";
    reply["message"] = "Exam is already active in another tab. Only one instance allowed.";
    reply["locked_tab_id"] = shorten(locked, 8);
    return _json(reply, 409, v.origin);
  }

  std::optional<std::string> exam_id = text_member(body(), "exam_id");
  if (!exam_id) exam_id = text_member(body(), "share_token");
  Json session_token = body().contains("session_token") ? body()["session_token"] : Json(nullptr);
  std::string browser_info = request().header("User-Agent").value_or("Unknown");

  Json identity = nullptr;
  if (exam_id) {
    // The identity store keeps text tokens only; any other JSON value is echoed but not stored.
    std::optional<std::string> session_id;
    if (session_token.is_string()) session_id = session_token.get<std::string>();
    identity = exam_persistence().start_exam_session(*exam_id, session_id, browser_info);
  } else {
    log("  ⚠️ No exam_id provided - identity tracking disabled");
  }

  std::string secret = generate_session_secret();
  state().start_exam(session_token, secret, v.origin, tab_id);
  log("🎓 EXAM STARTED");
  if (exam_id) log("   Exam ID: " + excerpt_for_log(shorten(*exam_id, 20)));
  if (!identity.is_null()) log("   Session #: " + identity["session_count"].dump());
  // The session's environment baseline, taken now so that every later change is the session's.
  try {
    check_environment_for_session();
  } catch (...) {
    log("  Warning: Environment check failed: " + error_text(std::current_exception()));
  }
  Json scan = full_scan();
  if (tab_id && !tab_id->empty()) log("   Locked to tab: " + excerpt_for_log(shorten(*tab_id, 20)));

  Json reply = Json::object();
  reply["started"] = true;
  reply["session_token"] = session_token;
  reply["secret"] = secret;
  reply["locked_tab_id"] = tab_id ? Json(*tab_id) : Json(nullptr);
  reply["clean"] = scan["clean"];
  add_scan_summary(reply, scan);
  if (!identity.is_null()) {
    reply["exam_id"] = *exam_id;
    reply["session_count"] = identity["session_count"];
    reply["is_first_session"] = identity["is_first_session"];
    reply["device_id"] = identity["device_id"];
    reply["identity_violations"] = identity["violations"];
  }
  _json(reply, 200, v.origin);
}

void SafeHandler::handle_status() {
  Validation v = _validate_request();
  if (!v.ok) return _error(v.error, 403, v.origin);
  if (refused_by_tab_lock(state().snapshot(), _get_tab_id())) {
    return _json(tab_lock_reply(), 409, v.origin);
  }
  Json scan = full_scan();
  StateSnapshot s = state().snapshot();
  Json reply = Json::object();
  reply["running"] = true;
  reply["version"] = APP_VERSION;
  reply["clean"] = scan["clean"];
  reply["exam_active"] = s.exam_active;
  reply["session_token"] = s.session_token;
  add_scan_summary(reply, scan);
  reply["screenshot_count"] = scan["screenshot_count"];
  reply["markdown_paste_count"] = scan["markdown_paste_count"];
  _json(reply, 200, v.origin);
}

void SafeHandler::handle_detailed() {
  Validation v = _validate_request(true);
  if (!v.ok) return _error(v.error, 403, v.origin);
  _json(full_scan(), 200, v.origin);
}

void SafeHandler::handle_stop() {
  Validation v = _validate_request();
  if (!v.ok) return _error(v.error, 403, v.origin);
  SecretStop result = state().stop_exam_with_secret(_get_secret());
  if (!result.guard.ok) return _error(result.guard.error, 403, v.origin);
  log("🛑 EXAM STOPPED");
  StopResult& stopped = result.stopped;
  rate_limiter().reset();
  Json reply = Json::object();
  reply["stopped"] = true;
  reply["screenshot_count"] = stopped.screenshot_count;
  reply["markdown_paste_count"] = stopped.markdown_paste_count;
  reply["violations"] = Json(stopped.violations);
  _json(reply, 200, v.origin);
}

}  // namespace vantorix
