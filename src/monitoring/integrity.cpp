#include "monitoring/integrity.h"

#include <sodium.h>

#include <array>
#include <fstream>

#include "config/settings.h"
#include "core/exe_path.h"
#include "core/logger.h"
#include "monitoring/environment_watch.h"
#include "platforms/platform_backend.h"

namespace vantorix {

std::string sha256_of_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  std::array<char, 64 * 1024> buffer{};
  while (in) {
    in.read(buffer.data(), buffer.size());
    const std::streamsize n = in.gcount();
    if (n > 0) {
      crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(buffer.data()),
                                static_cast<unsigned long long>(n));
    }
  }
  if (in.bad()) return {};
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256_final(&state, digest.data());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : digest) {
    hex.push_back(kHex[b >> 4]);
    hex.push_back(kHex[b & 0x0f]);
  }
  return hex;
}

const std::string& executable_sha256() {
  static const std::string hash = [] {
    const auto path = executable_path();
    return path ? sha256_of_file(*path) : std::string();
  }();
  return hash;
}

const SignatureState& own_signature() {
  static const SignatureState state = get_platform().code_signature();
  return state;
}

IntegrityReport check_integrity() {
  return IntegrityReport{executable_sha256(), own_signature(), get_platform().integrity()};
}

Json integrity_member(const IntegrityReport& report) {
  return integrity_record(APP_VERSION, report.executable_sha256, report.signature, report.findings);
}

IntegrityWatch::Findings IntegrityWatch::observe(std::uint64_t session, bool active,
                                                 const IntegrityFindings& findings,
                                                 const std::string& at) {
  Findings found;
  std::lock_guard<std::mutex> g(lock_);
  if (!active) {
    session_.reset();
    last_.reset();
    return found;
  }
  if (session_ != session) {
    session_ = session;
    last_.reset();
  }
  // A look that could not tell whether the agent is traced compares nothing.
  if (!findings.traced && findings.injected.empty()) return found;
  const std::string summary = integrity_summary(findings);
  const bool tampered = summary != "none";
  if (last_ && *last_ != summary) {
    Json change = Json::object();
    change["at"] = at;
    change["what"] = "integrity";
    change["from"] = last_tampered_;
    change["to"] = summary;
    found.changes.push_back(std::move(change));
    found.lines.push_back(tampered
                              ? "  🚨 Agent integrity changed: " + summary
                              : "  ⚠️ Agent integrity changed: no tracer or injected library");
  }
  last_ = summary;
  last_tampered_ = tampered;
  return found;
}

void note_integrity(std::uint64_t session, bool active, const IntegrityReport& report,
                    const std::string& at) {
  static IntegrityWatch* watch = new IntegrityWatch();
  IntegrityWatch::Findings found = watch->observe(session, active, report.findings, at);
  for (Json& change : found.changes) environment_watch().add_change(session, std::move(change));
  for (const std::string& line : found.lines) log(line);
}

}  // namespace vantorix
