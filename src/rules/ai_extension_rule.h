#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/ai_browser_extensions.h"

namespace vantorix {

// The AI product a browser extension is, from the AI table.
struct AiExtensionHit {
  std::string_view product;
  std::string_view kind;
};

// Looks up an extension by its store id first, then by its display name (whole words as
// text_words splits them, case ignored: "Mail" or "Detail" never contain "ai", while "ChatGPT4"
// and "ChatGPT™" hold "chatgpt"). Nothing for an extension the table does not name.
std::optional<AiExtensionHit> match_ai_extension(std::string_view id, std::string_view name);
std::optional<AiExtensionHit> match_ai_extension(std::string_view id, std::string_view name,
                                                 std::span<const AiBrowserExtensionRow> rows);

}  // namespace vantorix
