#include "core/state.h"

#include "core/timestamps.h"

namespace vantorix {

// A new or ended session: no token, secret or tab, counters 0, no violations or fingerprints.
void State::reset_locked(bool active) {
  StateSnapshot fresh;
  fresh.exam_active = active;
  fresh.session_number = data_.session_number;
  data_ = std::move(fresh);
}

Json State::make_violation_locked(const std::string& type, const Json& extra) {
  Json v = Json::object();
  v["type"] = type;
  v["timestamp"] = iso_now();
  if (extra.is_object()) {
    for (auto it = extra.begin(); it != extra.end(); ++it) v[it.key()] = it.value();
  }
  data_.violations.push_back(v);
  return v;
}

void State::start_exam(Json session_token, std::string session_secret,
                       std::optional<std::string> /*origin: accepted, not stored*/,
                       std::optional<std::string> tab_id) {
  std::lock_guard<std::mutex> g(lock_);
  reset_locked(true);
  ++data_.session_number;
  data_.session_token = std::move(session_token);
  data_.session_secret = std::move(session_secret);
  data_.locked_tab_id = std::move(tab_id);
}

void State::reset_session() {
  std::lock_guard<std::mutex> g(lock_);
  reset_locked(false);
}

Json State::add_violation(const std::string& violation_type, const Json& extra) {
  std::lock_guard<std::mutex> g(lock_);
  return make_violation_locked(violation_type, extra);
}

std::int64_t State::record_screenshot() {
  std::lock_guard<std::mutex> g(lock_);
  ++data_.screenshot_count;
  make_violation_locked("clipboard_screenshot", Json::object());
  return data_.screenshot_count;
}

std::int64_t State::record_markdown_paste(const Json& patterns) {
  std::lock_guard<std::mutex> g(lock_);
  ++data_.markdown_paste_count;
  Json extra = Json::object();
  extra["patterns"] = patterns;
  make_violation_locked("markdown_paste", extra);
  return data_.markdown_paste_count;
}

bool State::update_clipboard_hash(const Fingerprint& fingerprint) {
  std::lock_guard<std::mutex> g(lock_);
  if (data_.last_clipboard_hash && *data_.last_clipboard_hash == fingerprint) return false;
  data_.last_clipboard_hash = fingerprint;
  return true;
}

bool State::update_text_hash(const Fingerprint& fingerprint) {
  std::lock_guard<std::mutex> g(lock_);
  if (data_.last_text_hash && *data_.last_text_hash == fingerprint) return false;
  data_.last_text_hash = fingerprint;
  return true;
}

StopResult State::stop_locked() {
  StopResult r{data_.screenshot_count, data_.markdown_paste_count, std::move(data_.violations)};
  reset_locked(false);
  return r;
}

StopResult State::stop_exam() {
  std::lock_guard<std::mutex> g(lock_);
  return stop_locked();
}

SecretStop State::stop_exam_with_secret(const std::optional<std::string>& provided_secret) {
  std::lock_guard<std::mutex> g(lock_);
  SecretStop out;
  out.guard = validate_secret(provided_secret, data_.session_secret, data_.exam_active);
  if (out.guard.ok) out.stopped = stop_locked();
  return out;
}

StateSnapshot State::snapshot() const {
  std::lock_guard<std::mutex> g(lock_);
  StateSnapshot s = data_;
  s.server_running = server_running_.load();
  return s;
}

bool State::exam_active() const {
  std::lock_guard<std::mutex> g(lock_);
  return data_.exam_active;
}

State& state() {
  static State* instance = new State();
  return *instance;
}

}  // namespace vantorix
