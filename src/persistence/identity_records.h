#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"

namespace vantorix {

// Identifiers and session tokens are shown by their first 20 characters, then "...".
inline constexpr std::size_t kShownIdLength = 20;

// The identity store's records, each built in one place so that its member order lives there.

// ExamRecord of an exam's first start.
Json make_exam_record(const std::string& exam_id, const std::optional<std::string>& session_id,
                      const std::string& browser_info, const std::string& now);

// IdentityViolation "BROWSER_SWITCH".
Json make_browser_switch(const std::string& original_browser, const std::string& detected_browser,
                         const std::string& now);

// IdentityViolation "SESSION_RESET"; session ids are shown by their first 20 characters.
Json make_session_reset(std::string_view original_session_id, std::string_view new_session_id,
                        std::int64_t session_count, const std::string& now);

// IdentityResult of one start.
Json make_identity_result(const std::string& exam_id, std::int64_t session_count,
                          const Json& violations, const std::string& device_id);

// Readers of record members that may hold any JSON type (the file is outside input): a member of
// the wrong type reads as absent.

// The member's text; empty when absent, null or not text.
std::string text_member(const Json& record, std::string_view key);
// The member as an integer; nothing when absent or not an integer.
std::optional<std::int64_t> integer_member(const Json& record, std::string_view key);

}  // namespace vantorix
