#include "core/state.h"

#include "core/timestamps.h"

namespace vantorix {

void State::reset_locked() {
  screenshot_count_ = 0;
  markdown_paste_count_ = 0;
  violations_.clear();
  last_clipboard_hash_.reset();
  last_text_hash_.reset();
}

Json State::make_violation_locked(const std::string& type, const Json& extra) {
  Json v = Json::object();
  v["type"] = type;
  v["timestamp"] = iso_now();
  if (extra.is_object()) {
    for (auto it = extra.begin(); it != extra.end(); ++it) v[it.key()] = it.value();
  }
  violations_.push_back(v);
  return v;
}

void State::start_exam(Json session_token, std::string session_secret,
                       std::optional<std::string> /*origin: accepted, not stored*/,
                       std::optional<std::string> tab_id) {
  std::lock_guard<std::mutex> g(lock_);
  session_token_ = std::move(session_token);
  session_secret_ = std::move(session_secret);
  locked_tab_id_ = std::move(tab_id);
  exam_active_ = true;
  reset_locked();
}

void State::reset_session() {
  std::lock_guard<std::mutex> g(lock_);
  session_token_ = nullptr;
  session_secret_.reset();
  locked_tab_id_.reset();
  exam_active_ = false;
  reset_locked();
}

Json State::add_violation(const std::string& violation_type, const Json& extra) {
  std::lock_guard<std::mutex> g(lock_);
  return make_violation_locked(violation_type, extra);
}

std::int64_t State::record_screenshot() {
  std::lock_guard<std::mutex> g(lock_);
  ++screenshot_count_;
  make_violation_locked("clipboard_screenshot", Json::object());
  return screenshot_count_;
}

std::int64_t State::record_markdown_paste(const Json& patterns) {
  std::lock_guard<std::mutex> g(lock_);
  ++markdown_paste_count_;
  Json extra = Json::object();
  extra["patterns"] = patterns;
  make_violation_locked("markdown_paste", extra);
  return markdown_paste_count_;
}

bool State::update_clipboard_hash(const Fingerprint& fingerprint) {
  std::lock_guard<std::mutex> g(lock_);
  if (last_clipboard_hash_ && *last_clipboard_hash_ == fingerprint) return false;
  last_clipboard_hash_ = fingerprint;
  return true;
}

bool State::update_text_hash(const Fingerprint& fingerprint) {
  std::lock_guard<std::mutex> g(lock_);
  if (last_text_hash_ && *last_text_hash_ == fingerprint) return false;
  last_text_hash_ = fingerprint;
  return true;
}

StopResult State::stop_exam() {
  std::lock_guard<std::mutex> g(lock_);
  StopResult r{screenshot_count_, markdown_paste_count_, std::move(violations_)};
  session_token_ = nullptr;
  session_secret_.reset();
  locked_tab_id_.reset();
  exam_active_ = false;
  violations_ = {};
  reset_locked();
  return r;
}

StateSnapshot State::snapshot() const {
  std::lock_guard<std::mutex> g(lock_);
  StateSnapshot s;
  s.session_token = session_token_;
  s.session_secret = session_secret_;
  s.locked_tab_id = locked_tab_id_;
  s.exam_active = exam_active_;
  s.screenshot_count = screenshot_count_;
  s.markdown_paste_count = markdown_paste_count_;
  s.last_clipboard_hash = last_clipboard_hash_;
  s.last_text_hash = last_text_hash_;
  s.violations = violations_;
  s.server_running = server_running_.load();
  return s;
}

bool State::exam_active() const {
  std::lock_guard<std::mutex> g(lock_);
  return exam_active_;
}

State& state() {
  static State* instance = new State();
  return *instance;
}

}  // namespace vantorix
