#include "config/ai_browsers.h"

#include <array>

#include "core/for_system.h"

namespace vantorix {
namespace {

// Per-user installs: Comet under %LOCALAPPDATA%\Perplexity\Comet, Opera's products each in their
// own folder under %LOCALAPPDATA%\Programs, all of them named opera.exe.
constexpr std::array<AiBrowserRow, 5> kWindows{{
    {"Perplexity Comet", "comet.exe", "/perplexity/comet/"},
    {"Opera Neon", "opera.exe", "/opera neon/"},
    {"Genspark", "genspark.exe", ""},
    {"Fellou", "fellou.exe", ""},
    {"Sigma AI Browser", "sigma.exe", "/sigma browser/"},
}};

// Application bundles: the executable in Contents/MacOS, the bundle's name in the path.
// ChatGPT Atlas and Strawberry ship for macOS only.
constexpr std::array<AiBrowserRow, 8> kMacos{{
    {"Perplexity Comet", "Comet", "/comet.app/"},
    {"Dia", "Dia", "/dia.app/"},
    {"Opera Neon", "Opera Neon", ""},
    {"Genspark", "Genspark", "/genspark.app/"},
    {"Fellou", "Fellou", ""},
    {"Sigma AI Browser", "Sigma", "/sigma.app/"},
    {"ChatGPT Atlas", "ChatGPT Atlas", "/chatgpt atlas.app/"},
    {"Strawberry", "Strawberry", "/strawberry.app/"},
}};

// Few of them ship for Linux; those that do come as an AppImage or an unpacked folder.
constexpr std::array<AiBrowserRow, 3> kLinux{{
    {"Fellou", "fellou", ""},
    {"Genspark", "genspark", ""},
    {"Perplexity Comet", "comet", "/perplexity"},
}};

constexpr std::span<const AiBrowserRow> rows_of(TableSystem system) {
  return for_system<std::span<const AiBrowserRow>>(system, kWindows, kMacos, kLinux);
}

}  // namespace

std::span<const AiBrowserRow> ai_browsers_for(TableSystem system) { return rows_of(system); }

constinit const std::span<const AiBrowserRow> AI_BROWSERS = rows_of(THIS_SYSTEM);

}  // namespace vantorix
