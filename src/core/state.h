#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/security.h"

namespace vantorix {

// A hash of clipboard data; only compared for equality.
using Fingerprint = std::array<unsigned char, 16>;

struct StateSnapshot {
  Json session_token;  // any JSON value; null when none
  std::optional<std::string> session_secret;
  std::optional<std::string> locked_tab_id;
  bool exam_active = false;
  std::int64_t screenshot_count = 0;
  std::int64_t markdown_paste_count = 0;
  std::optional<Fingerprint> last_clipboard_hash;
  std::optional<Fingerprint> last_text_hash;
  std::vector<Json> violations;
  bool server_running = true;
  // Counts the sessions started since the agent began, so that a new one can be told from the
  // one before whatever its token.
  std::uint64_t session_number = 0;
};

struct StopResult {
  std::int64_t screenshot_count = 0;
  std::int64_t markdown_paste_count = 0;
  std::vector<Json> violations;
};

// The outcome of stopping with a secret: the guard's verdict and, when it passed, what ended.
struct SecretStop {
  GuardResult guard;
  StopResult stopped;
};

// The one live exam session. Every read-modify-write is one locked operation; the lock is never
// held while logging or calling out.
class State {
 public:
  void start_exam(Json session_token, std::string session_secret,
                  std::optional<std::string> origin = std::nullopt,
                  std::optional<std::string> tab_id = std::nullopt);
  void reset_session();
  // `extra` is an object whose members follow `type` and `timestamp`, in their order.
  Json add_violation(const std::string& violation_type, const Json& extra = Json::object());
  std::int64_t record_screenshot();
  std::int64_t record_markdown_paste(const Json& patterns);
  bool update_clipboard_hash(const Fingerprint& fingerprint);
  bool update_text_hash(const Fingerprint& fingerprint);
  StopResult stop_exam();
  // Checks the secret against the current session and ends that same session under one lock,
  // so a session started in between can never be ended with its predecessor's secret.
  SecretStop stop_exam_with_secret(const std::optional<std::string>& provided_secret);
  StateSnapshot snapshot() const;
  bool exam_active() const;

  bool server_running() const { return server_running_.load(); }
  void clear_server_running() { server_running_.store(false); }

 private:
  void reset_locked(bool active);
  StopResult stop_locked();
  Json make_violation_locked(const std::string& type, const Json& extra);

  mutable std::mutex lock_;
  StateSnapshot data_;  // every session field; its server_running is not used here
  std::atomic<bool> server_running_{true};
};

// The shared instance, made on first use and never destroyed.
State& state();

}  // namespace vantorix
