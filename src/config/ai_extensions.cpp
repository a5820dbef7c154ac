#include "config/ai_extensions.h"

#include <cstdlib>
#include <numeric>

#include "core/for_system.h"
#include "core/utf8_path.h"
#include "platforms/home_dir.h"

namespace vantorix {
namespace {

constexpr std::array<AiExtensionRow, 26> kVscodeRows{{
    {"github.copilot", "GitHub Copilot"},
    {"github.copilot-chat", "GitHub Copilot Chat"},
    {"github.copilot-labs", "GitHub Copilot Labs"},
    {"codeium.codeium", "Codeium"},
    {"tabnine.tabnine-vscode", "Tabnine"},
    {"blackboxapp.blackbox", "Blackbox AI"},
    {"sourcegraph.cody-ai", "Sourcegraph Cody"},
    {"continue.continue", "Continue AI"},
    {"amazonwebservices.codewhisperer", "AWS CodeWhisperer"},
    {"amazonwebservices.aws-toolkit-vscode", "AWS CodeWhisperer"},
    {"codium.codium", "Codium AI"},
    {"mutable-ai.mutable-ai", "Mutable AI"},
    {"refact.refact", "Refact AI"},
    {"pieces.pieces-vscode", "Pieces AI"},
    {"supermaven.supermaven", "Supermaven"},
    {"mintlify.document", "Mintlify AI"},
    {"figstack.figstack", "Figstack AI"},
    {"askcodi.askcodi", "AskCodi"},
    {"aiassist", "AI Assist"},
    {"bito.bito", "Bito AI"},
    {"kodezi.kodezi", "Kodezi AI"},
    {"gencay.vscode-chatgpt", "ChatGPT Extension"},
    {"timkmecl.chatgpt", "ChatGPT Extension"},
    {"codegeex", "CodeGeeX"},
    {"alibaba-cloud.tongyi-lingma", "Tongyi Lingma"},
    {"doublebot.doublebot", "DoubleBot AI"},
}};

constexpr std::array<AiExtensionRow, 13> kJetbrainsRows{{
    {"github-copilot", "GitHub Copilot"},
    {"com.github.copilot", "GitHub Copilot"},
    {"intellij-codeium", "Codeium"},
    {"com.codeium", "Codeium"},
    {"com.tabnine", "Tabnine"},
    {"tabnine", "Tabnine"},
    {"aws.toolkit", "AWS CodeWhisperer"},
    {"com.sourcegraph", "Sourcegraph Cody"},
    {"cody-ai", "Sourcegraph Cody"},
    {"com.blackbox", "Blackbox AI"},
    {"bito", "Bito AI"},
    {"codegpt", "CodeGPT"},
    {"com.codegpt", "CodeGPT"},
}};

constexpr std::array<AiExtensionRow, 4> kSublimeRows{{
    {"copilot", "GitHub Copilot"},
    {"codeium", "Codeium"},
    {"tabnine", "Tabnine"},
    {"lsp-copilot", "GitHub Copilot"},
}};

constexpr std::array<AiExtensionRow, 7> kNeovimRows{{
    {"copilot.vim", "GitHub Copilot"},
    {"copilot.lua", "GitHub Copilot"},
    {"codeium.vim", "Codeium"},
    {"codeium.nvim", "Codeium"},
    {"tabnine-nvim", "Tabnine"},
    {"cmp-tabnine", "Tabnine"},
    {"ChatGPT.nvim", "ChatGPT"},
}};

// Candidate executables per system, in order; "~/" stands for the home folder.
struct NativeEditorRow {
  std::string_view key;
  std::string_view name;
  std::span<const std::string_view> windows;
  std::span<const std::string_view> macos;
  std::span<const std::string_view> linux_paths;
};

constexpr std::array<std::string_view, 3> kCursorWindows{
    "%LOCALAPPDATA%\\Programs\\cursor\\Cursor.exe",
    "%LOCALAPPDATA%\\cursor\\Cursor.exe",
    "%PROGRAMFILES%\\Cursor\\Cursor.exe",
};
constexpr std::array<std::string_view, 2> kCursorMacos{
    "/Applications/Cursor.app/Contents/MacOS/Cursor",
    "~/Applications/Cursor.app/Contents/MacOS/Cursor",
};
constexpr std::array<std::string_view, 4> kCursorLinux{
    "~/.local/bin/cursor",
    "/usr/bin/cursor",
    "/usr/local/bin/cursor",
    "~/Applications/cursor.AppImage",
};
constexpr std::array<std::string_view, 3> kWindsurfWindows{
    "%LOCALAPPDATA%\\Programs\\windsurf\\Windsurf.exe",
    "%LOCALAPPDATA%\\windsurf\\Windsurf.exe",
    "%PROGRAMFILES%\\Windsurf\\Windsurf.exe",
};
constexpr std::array<std::string_view, 2> kWindsurfMacos{
    "/Applications/Windsurf.app/Contents/MacOS/Windsurf",
    "~/Applications/Windsurf.app/Contents/MacOS/Windsurf",
};
constexpr std::array<std::string_view, 3> kWindsurfLinux{
    "~/.local/bin/windsurf",
    "/usr/bin/windsurf",
    "/usr/local/bin/windsurf",
};
constexpr std::array<std::string_view, 3> kZedWindows{
    "%LOCALAPPDATA%\\Programs\\zed\\Zed.exe",
    "%LOCALAPPDATA%\\Zed\\Zed.exe",
    "%PROGRAMFILES%\\Zed\\Zed.exe",
};
constexpr std::array<std::string_view, 2> kZedMacos{
    "/Applications/Zed.app/Contents/MacOS/zed",
    "~/Applications/Zed.app/Contents/MacOS/zed",
};
constexpr std::array<std::string_view, 4> kZedLinux{
    "~/.local/bin/zed",
    "/usr/bin/zed",
    "/usr/local/bin/zed",
    "~/Applications/zed.AppImage",
};

constexpr std::array<NativeEditorRow, 3> kNativeEditors{{
    {"cursor", "Cursor (AI-Native Editor)", kCursorWindows, kCursorMacos, kCursorLinux},
    {"windsurf", "Windsurf (AI-Native Editor)", kWindsurfWindows, kWindsurfMacos, kWindsurfLinux},
    {"zed", "Zed (AI Features Built-in)", kZedWindows, kZedMacos, kZedLinux},
}};

std::span<const std::string_view> candidates(const NativeEditorRow& row, TableSystem system) {
  return for_system(system, row.windows, row.macos, row.linux_paths);
}

// The same home folder every other detector uses; without one only fixed paths remain.
std::filesystem::path home_or_empty() {
  try {
    return home_directory();
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

const std::array<AiExtensionKind, 4> AI_EXTENSIONS{{
    {"vscode", kVscodeRows},
    {"jetbrains", kJetbrainsRows},
    {"sublime", kSublimeRows},
    {"neovim", kNeovimRows},
}};

std::span<const AiExtensionRow> ai_extension_rows(std::string_view kind) {
  for (const auto& k : AI_EXTENSIONS) {
    if (k.kind == kind) return k.rows;
  }
  return {};
}

std::size_t ai_extension_pattern_count() {
  return std::accumulate(AI_EXTENSIONS.begin(), AI_EXTENSIONS.end(), std::size_t{0},
                         [](std::size_t n, const AiExtensionKind& k) { return n + k.rows.size(); });
}

std::vector<AiNativeEditor> ai_native_editors_for(TableSystem system,
                                                  const std::filesystem::path& home) {
  std::vector<AiNativeEditor> editors;
  for (const auto& row : kNativeEditors) {
    AiNativeEditor editor{std::string(row.key), std::string(row.name), {}};
    for (std::string_view path : candidates(row, system)) {
      if (path.starts_with("~/")) {
        if (home.empty()) continue;
        // "~/" paths belong to the POSIX systems: joined with "/" whatever the build's system.
        std::string joined = path_text(home);
        if (joined.back() != '/') joined += '/';
        joined.append(path.substr(2));
        editor.paths.push_back(std::move(joined));
      } else {
        editor.paths.emplace_back(path);
      }
    }
    editors.push_back(std::move(editor));
  }
  return editors;
}

std::vector<AiNativeEditor> build_ai_native_editors() {
  return ai_native_editors_for(THIS_SYSTEM, home_or_empty());
}

const std::vector<AiNativeEditor>& ai_native_editors() {
  static const std::vector<AiNativeEditor> editors = build_ai_native_editors();
  return editors;
}

}  // namespace vantorix
