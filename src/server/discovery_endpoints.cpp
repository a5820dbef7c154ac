// GET /discover and /ping, GET /health, GET /coverage, GET /exam/<id>, POST /register-protocol.
#include "config/settings.h"
#include "core/error_text.h"
#include "core/state.h"
#include "persistence/exam_data.h"
#include "platforms/platform_backend.h"
#include "protocol_handler/protocol_handler.h"
#include "server/handler.h"
#include "server/http_reply.h"

namespace vantorix {
namespace {

bool protocol_registered() {
  if (!protocol_handler::available()) return false;
  return protocol_handler::is_protocol_registered(std::string(PROTOCOL));
}

// The record's member when it has the expected type, else the fallback.
Json member_or(const Json& record, const char* name, bool (Json::*is_type)() const noexcept,
               Json fallback) {
  auto it = record.find(name);
  if (it == record.end() || !((*it).*is_type)()) return fallback;
  return *it;
}

}  // namespace

void SafeHandler::handle_discover() {
  Validation v = _validate_request();
  if (!v.ok) return _error(v.error, 403, v.origin);
  StateSnapshot s = state().snapshot();
  Json reply = Json::object();
  reply["app"] = "vantorix-agent";
  reply["version"] = APP_VERSION;
  reply["port"] = PORT;
  reply["protocol"] = std::string(PROTOCOL) + "://";
  reply["protocol_registered"] = protocol_registered();
  reply["exam_active"] = s.exam_active;
  reply["instance_locked"] = s.locked_tab_id.has_value() && !s.locked_tab_id->empty();
  reply["secure"] = true;
  reply["safe_mode"] = true;
  _json(reply, 200, v.origin);
}

void SafeHandler::handle_health() {
  // Its bytes never change, so they are made once; a load balancer or monitor may poll it often.
  static const std::string reply = [] {
    Json data = Json::object();
    data["status"] = "ok";
    data["version"] = APP_VERSION;
    return json_reply_bytes(data, 200, std::nullopt);
  }();
  send_reply(reply);
}

// What the detectors can see on this desktop; counted in its own rate window.
void SafeHandler::handle_coverage() {
  Validation v = _validate_request();
  if (!v.ok) return _error(v.error, 403, v.origin);
  _json(coverage_record(get_platform().desktop_coverage()), 200, v.origin);
}

void SafeHandler::handle_exam() {
  Validation v = _validate_request();
  if (!v.ok) return _error(v.error, 403, v.origin);
  static constexpr std::string_view kPrefix = "/exam/";
  std::string_view rest = std::string_view(request().target).substr(kPrefix.size());
  std::string exam_id(rest.substr(0, rest.find(kPrefix)));
  if (exam_id.empty()) return _error("Exam ID required", 400, v.origin);

  std::optional<Json> record = exam_persistence().get_exam(exam_id);
  Json reply = Json::object();
  if (!record || !record->is_object() || record->empty()) {
    reply["found"] = false;
    reply["exam_id"] = exam_id;
    reply["device_id"] = exam_persistence().device_id();
    return _json(reply, 200, v.origin);
  }
  reply["found"] = true;
  reply["exam_id"] = exam_id;
  reply["session_count"] = member_or(*record, "session_count", &Json::is_number_integer, 1);
  reply["first_seen"] = member_or(*record, "first_seen", &Json::is_string, nullptr);
  reply["last_seen"] = member_or(*record, "last_seen", &Json::is_string, nullptr);
  reply["violations"] = member_or(*record, "violations", &Json::is_array, Json::array());
  reply["device_id"] = exam_persistence().device_id();
  _json(reply, 200, v.origin);
}

void SafeHandler::handle_register_protocol() {
  Validation v = _validate_request();
  if (!v.ok) return _error(v.error, 403, v.origin);
  if (!protocol_handler::available()) {
    return _error("Protocol handler not available", 500, v.origin);
  }
  bool success = false;
  bool registered = false;
  try {
    success = protocol_handler::ensure_protocol_registered(std::string(PROTOCOL));
    registered = protocol_handler::is_protocol_registered(std::string(PROTOCOL));
  } catch (...) {
    return _error("Protocol registration failed: " + error_text(std::current_exception()), 500,
                  v.origin);
  }
  Json reply = Json::object();
  reply["success"] = success;
  reply["registered"] = registered;
  _json(reply, 200, v.origin);
}

}  // namespace vantorix
