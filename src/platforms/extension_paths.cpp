#include "platforms/extension_paths.h"

#include <initializer_list>
#include <system_error>

#include "core/utf8_path.h"

namespace vantorix {
namespace fs = std::filesystem;

namespace {

// A set but empty variable counts as unset.
std::optional<std::string> non_empty(const EnvLookup& getenv, const char* name) {
  std::optional<std::string> value = getenv(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

// A test that can fail (a folder that may not be searched, say) counts as "not there".
bool exists_quietly(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

bool is_directory_quietly(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// How one system spells a path below a folder.
using JoinFn = std::string (*)(const std::string& base, std::initializer_list<std::string_view>);

std::string join_native(const std::string& base, std::initializer_list<std::string_view> parts) {
  fs::path p = utf8_path(base);
  for (std::string_view part : parts) p /= utf8_path(part);
  return path_text(p);
}

std::string join_windows(const std::string& base, std::initializer_list<std::string_view> parts) {
  std::string out = base;
  for (std::string_view part : parts) {
    if (!out.empty() && out.back() != '\\' && out.back() != '/') out += '\\';
    out.append(part);
  }
  return out;
}

class DirList {
 public:
  explicit DirList(JoinFn join) : join_(join) {}

  void add(const char* kind, const std::string& base, std::initializer_list<std::string_view> parts,
           const char* editor) {
    std::string path = join_(base, parts);
    if (exists_quietly(utf8_path(path)))
      dirs_.push_back(ExtensionDir{kind, std::move(path), editor});
  }

  // Each IDE folder inside `jetbrains` that holds a plugins folder, named after the IDE folder.
  void add_jetbrains(const std::string& jetbrains) {
    if (!exists_quietly(utf8_path(jetbrains))) return;
    std::vector<std::string> ide_dirs;
    try {
      for (const auto& entry : fs::directory_iterator(utf8_path(jetbrains))) {
        ide_dirs.push_back(path_text(entry.path().filename()));
      }
    } catch (const fs::filesystem_error& e) {
      if (e.code() == std::errc::permission_denied ||
          e.code() == std::errc::operation_not_permitted) {
        return;
      }
      throw;
    }
    for (const std::string& ide : ide_dirs) {
      std::string plugins = join_(jetbrains, {ide, "plugins"});
      if (is_directory_quietly(utf8_path(plugins))) {
        dirs_.push_back(ExtensionDir{"jetbrains", std::move(plugins), ide});
      }
    }
  }

  std::vector<ExtensionDir> take() { return std::move(dirs_); }

 private:
  JoinFn join_;
  std::vector<ExtensionDir> dirs_;
};

void add_vscode_family(DirList& list, const std::string& home) {
  list.add("vscode", home, {".vscode", "extensions"}, "VS Code");
  list.add("vscode", home, {".vscode-insiders", "extensions"}, "VS Code");
  list.add("vscode", home, {".vscode-oss", "extensions"}, "VS Code");
  list.add("vscode", home, {".cursor", "extensions"}, "Cursor");
}

}  // namespace

std::vector<ExtensionDir> linux_extension_dirs(
    const fs::path& home, const std::function<std::optional<std::string>(const char*)>& getenv) {
  const std::string h = path_text(home);
  const std::string config =
      non_empty(getenv, "XDG_CONFIG_HOME").value_or(join_native(h, {".config"}));
  const std::string data =
      non_empty(getenv, "XDG_DATA_HOME").value_or(join_native(h, {".local", "share"}));
  DirList list(join_native);
  add_vscode_family(list, h);
  list.add("vscode", h, {".windsurf", "extensions"}, "Windsurf");
  list.add_jetbrains(join_native(config, {"JetBrains"}));
  list.add("sublime", config, {"sublime-text", "Packages"}, "Sublime Text");
  list.add("neovim", config, {"nvim", "plugged"}, "Neovim");
  list.add("neovim", data, {"nvim", "site", "pack"}, "Neovim");
  return list.take();
}

std::vector<ExtensionDir> macos_extension_dirs(
    const fs::path& home, const std::function<std::optional<std::string>(const char*)>&) {
  const std::string h = path_text(home);
  const std::string support = join_native(h, {"Library", "Application Support"});
  DirList list(join_native);
  add_vscode_family(list, h);
  list.add("vscode", h, {".windsurf", "extensions"}, "Windsurf");
  list.add_jetbrains(join_native(support, {"JetBrains"}));
  list.add("sublime", support, {"Sublime Text", "Packages"}, "Sublime Text");
  list.add("neovim", h, {".config", "nvim", "plugged"}, "Neovim");
  list.add("neovim", h, {".local", "share", "nvim", "site", "pack"}, "Neovim");
  return list.take();
}

std::vector<ExtensionDir> windows_extension_dirs(
    const fs::path& home, const std::function<std::optional<std::string>(const char*)>& getenv) {
  const std::string h = path_text(home);
  const std::optional<std::string> appdata = non_empty(getenv, "APPDATA");
  const std::optional<std::string> local = non_empty(getenv, "LOCALAPPDATA");
  DirList list(join_windows);
  add_vscode_family(list, h);
  if (local) {
    list.add("vscode", *local, {"Programs", "cursor", "resources", "app", "extensions"}, "Cursor");
  }
  list.add("vscode", h, {".windsurf", "extensions"}, "Windsurf");
  if (appdata) {
    list.add_jetbrains(join_windows(*appdata, {"JetBrains"}));
    list.add("sublime", *appdata, {"Sublime Text", "Packages"}, "Sublime Text");
  }
  if (local) {
    list.add("neovim", *local, {"nvim", "plugged"}, "Neovim");
    list.add("neovim", *local, {"nvim-data", "site", "pack"}, "Neovim");
  }
  list.add("neovim", h, {".config", "nvim", "plugged"}, "Neovim");
  list.add("neovim", h, {".local", "share", "nvim", "site", "pack"}, "Neovim");
  return list.take();
}

std::string expand_percent_variables(std::string_view text, const EnvLookup& getenv) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t open = text.find('%', i);
    std::size_t close = open == std::string_view::npos ? open : text.find('%', open + 1);
    if (close == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, open - i));
    std::string name(text.substr(open + 1, close - open - 1));
    std::optional<std::string> value = name.empty() ? std::nullopt : getenv(name.c_str());
    if (value) {
      out.append(*value);
    } else {
      out.append(text.substr(open, close - open + 1));
    }
    i = close + 1;
  }
  return out;
}

}  // namespace vantorix
