#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/built_in_ai_keys.h"

namespace vantorix {

// One key as it was read: its row and its value. `kind` kMissing: the key is not set.
struct AiKeyReading {
  const BuiltInAiKeyRow* row = nullptr;
  enum class Kind { kMissing, kBool, kInt, kString, kUnknown } kind = Kind::kMissing;
  std::string text;  // the value; for kUnknown, why it could not be read
};

// A browser's built-in assistant in one profile.
struct BuiltInAiFinding {
  std::string browser;
  std::string profile;
  std::string assistant;
  std::string state;                     // "in_use", "enabled", "available" or "disabled"
  std::optional<std::string> provider;   // the chatbot's host
  std::optional<std::string> last_used;  // ISO 8601, UTC
  std::int64_t last_used_unix_us = 0;    // the same as a number (0: none); never sent
  std::vector<std::string> evidence;     // "<file> <key>=<value>", in the table's order
};

// Judges what the keys say. Policies first (a policy that turns the assistant off wins over
// the user's settings), then the user's switches, then whether it was set up. Nothing when the
// assistant is listed only where a key is set and none is.
std::optional<BuiltInAiFinding> judge_built_in_ai(const BuiltInAssistantRow& assistant,
                                                  const std::vector<AiKeyReading>& readings);

// A Chromium time value (microseconds since 1601-01-01 UTC, as decimal text) as microseconds
// since 1970; nothing for text that is not such a time or is zero.
std::optional<std::int64_t> chromium_time_to_unix_us(const std::string& text);

// Microseconds since 1970 as "YYYY-MM-DDTHH:MM:SSZ".
std::string iso_utc(std::int64_t unix_us);

}  // namespace vantorix
