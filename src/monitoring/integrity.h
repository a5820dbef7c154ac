#pragma once
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "rules/integrity_rule.h"

namespace vantorix {

// What the agent shows of tampering with itself at one look.
struct IntegrityReport {
  std::string executable_sha256;  // empty when the file could not be read
  SignatureState signature;
  IntegrityFindings findings;
};

// The SHA-256 of a file as 64 lower-case hex digits; empty when it cannot be read.
std::string sha256_of_file(const std::filesystem::path& file);

// The running executable's SHA-256 and signature state, each taken once: call it at start-up,
// so that the hash is of the file as it was started.
const std::string& executable_sha256();
const SignatureState& own_signature();

// The hash and signature as taken, and a fresh look for a tracer and injected libraries.
IntegrityReport check_integrity();

// The `integrity` member of GET /environment.
Json integrity_member(const IntegrityReport& report);

// The tracing and injection one session has seen. The first look of a session is its baseline;
// each later look whose summary differs is a change {at, what "integrity", from <the previous
// look showed either>, to <summary>} and one log line, once per change (not once per look).
class IntegrityWatch {
 public:
  struct Findings {
    std::vector<Json> changes;
    std::vector<std::string> lines;
  };
  // Outside a session (`active` false) nothing is kept and nothing is found.
  Findings observe(std::uint64_t session, bool active, const IntegrityFindings& findings,
                   const std::string& at);

 private:
  std::mutex lock_;
  std::optional<std::uint64_t> session_;
  std::optional<std::string> last_;  // the summary of the session's last look
  bool last_tampered_ = false;
};

// Feeds the agent's one integrity watch with a look of the current session, adds its changes to
// the session's environment changes and logs its lines.
void note_integrity(std::uint64_t session, bool active, const IntegrityReport& report,
                    const std::string& at);

}  // namespace vantorix
