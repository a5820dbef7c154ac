#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace vantorix {

// What the agent can see of tampering with itself, at one look. None of it proves the agent
// genuine (a patched or replaced agent reports what it likes); it shows the cheap forms.
struct IntegrityFindings {
  // A debugger or tracer attached; nothing when the system would not say.
  std::optional<bool> traced;
  // Libraries forced into the agent, by file name only, sorted, at most kMaxInjected.
  std::vector<std::string> injected;
  // What was read and what it said, one text each.
  std::vector<std::string> evidence;
};

// The state of the agent's own code signature: true (valid), false (signed but not valid),
// "unsigned build", or null where the system has none to check (Linux) or could not say.
using SignatureState = Json;

inline constexpr std::size_t kMaxInjected = 20;

// The TracerPid line of /proc/<pid>/status; nothing when the text has none.
std::optional<long> tracer_pid(std::string_view status_text);

// The file names (no folder) of the libraries in LD_PRELOAD (separated by colons or white space)
// and /etc/ld.so.preload (white space, `#` comments), or DYLD_INSERT_LIBRARIES (colons); each
// once, sorted, at most kMaxInjected.
std::vector<std::string> preload_names(std::string_view list, bool colons_only = false);
std::vector<std::string> preload_file_names(std::string_view file_text);

// The file names of loaded modules whose path lies outside every one of `trusted_folders`
// (Windows paths, compared without case and with either slash); each once, sorted, at most
// kMaxInjected.
std::vector<std::string> foreign_module_names(const std::vector<std::string>& module_paths,
                                              const std::vector<std::string>& trusted_folders);

// The file name of a path with either kind of slash.
std::string file_name_of(std::string_view path);

// Unions two lists of names: each once, sorted, at most kMaxInjected.
std::vector<std::string> merged_names(std::vector<std::string> a,
                                      const std::vector<std::string>& b);

// A short text of one look, for a change and its log line: "traced", "injected: a.so, b.so",
// "traced; injected: a.so", or "none".
std::string integrity_summary(const IntegrityFindings& findings);

// The `integrity` member of GET /environment: version, executable_sha256, signed, traced,
// injected, evidence.
Json integrity_record(std::string_view version, const std::string& executable_sha256,
                      const SignatureState& signature, const IntegrityFindings& findings);

}  // namespace vantorix
