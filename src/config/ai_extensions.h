#pragma once
#include <array>
#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/blocked_apps.h"

namespace vantorix {

// A pattern looked for (case ignored) in the names of an extension folder's entries.
struct AiExtensionRow {
  std::string_view pattern;
  std::string_view name;
};

// One editor kind ("vscode", "jetbrains", "sublime", "neovim") and its rows; the first
// matching row wins.
struct AiExtensionKind {
  std::string_view kind;
  std::span<const AiExtensionRow> rows;
};

extern const std::array<AiExtensionKind, 4> AI_EXTENSIONS;

// The rows of one kind; none for a kind the table lacks.
std::span<const AiExtensionRow> ai_extension_rows(std::string_view kind);

// All patterns of all kinds: the number of AI extensions shown at start-up.
std::size_t ai_extension_pattern_count();

// An editor with AI built in, found by its executable at one of its usual places.
struct AiNativeEditor {
  std::string key;                 // "cursor", "windsurf", "zed"
  std::string name;                // display name
  std::vector<std::string> paths;  // in order; Windows paths may hold %NAME% references
};

// One system's editors with `~` resolved against `home`. Candidates under `~` are left out when
// no home folder is known.
std::vector<AiNativeEditor> ai_native_editors_for(TableSystem system,
                                                  const std::filesystem::path& home);

// This build's system's editors, built once from the user's home folder.
// This system's table with `~` resolved to the user's home folder; ai_native_editors() builds it
// once, at first use.
std::vector<AiNativeEditor> build_ai_native_editors();
const std::vector<AiNativeEditor>& ai_native_editors();

}  // namespace vantorix
