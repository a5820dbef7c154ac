#include "rules/integrity_rule.h"

#include <algorithm>
#include <cctype>

namespace vantorix {
namespace {

std::string_view trimmed(std::string_view text) {
  const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

std::vector<std::string> sorted_unique(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  if (names.size() > kMaxInjected) names.resize(kMaxInjected);
  return names;
}

// Splits at any of `separators`, keeping the file name of each non-empty part.
std::vector<std::string> names_in(std::string_view list, std::string_view separators) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find_first_of(separators, start);
    if (end == std::string_view::npos) end = list.size();
    std::string name = file_name_of(trimmed(list.substr(start, end - start)));
    if (!name.empty()) names.push_back(std::move(name));
    start = end + 1;
  }
  return sorted_unique(std::move(names));
}

std::string lowered_folder(std::string_view path) {
  std::string out;
  out.reserve(path.size() + 1);
  for (char c : path) {
    out.push_back(c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  if (!out.empty() && out.back() != '\\') out.push_back('\\');
  return out;
}

}  // namespace

std::optional<long> tracer_pid(std::string_view status_text) {
  constexpr std::string_view kKey = "TracerPid:";
  std::size_t at = 0;
  while (at < status_text.size()) {
    std::size_t end = status_text.find('\n', at);
    if (end == std::string_view::npos) end = status_text.size();
    std::string_view line = status_text.substr(at, end - at);
    if (line.substr(0, kKey.size()) == kKey) {
      std::string_view value = trimmed(line.substr(kKey.size()));
      if (value.empty() || value.size() > 18 ||
          !std::all_of(value.begin(), value.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
        return std::nullopt;
      }
      return std::stol(std::string(value));
    }
    at = end + 1;
  }
  return std::nullopt;
}

std::string file_name_of(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::vector<std::string> preload_names(std::string_view list, bool colons_only) {
  return names_in(list, colons_only ? std::string_view(":") : std::string_view(": \t\n"));
}

std::vector<std::string> preload_file_names(std::string_view file_text) {
  std::string without_comments;
  std::size_t at = 0;
  while (at < file_text.size()) {
    std::size_t end = file_text.find('\n', at);
    if (end == std::string_view::npos) end = file_text.size();
    std::string_view line = file_text.substr(at, end - at);
    without_comments.append(line.substr(0, line.find('#')));
    without_comments.push_back('\n');
    at = end + 1;
  }
  return names_in(without_comments, " \t\r\n");
}

std::vector<std::string> foreign_module_names(const std::vector<std::string>& module_paths,
                                              const std::vector<std::string>& trusted_folders) {
  std::vector<std::string> folders;
  for (const std::string& f : trusted_folders) {
    if (!trimmed(f).empty()) folders.push_back(lowered_folder(trimmed(f)));
  }
  std::vector<std::string> names;
  for (const std::string& path : module_paths) {
    const std::string lowered = lowered_folder(path);  // ends in a backslash: fine for prefixes
    const bool trusted = std::any_of(folders.begin(), folders.end(), [&](const std::string& f) {
      return lowered.size() > f.size() && lowered.compare(0, f.size(), f) == 0;
    });
    if (!trusted) names.push_back(file_name_of(path));
  }
  return sorted_unique(std::move(names));
}

std::vector<std::string> merged_names(std::vector<std::string> a,
                                      const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return sorted_unique(std::move(a));
}

std::string integrity_summary(const IntegrityFindings& findings) {
  std::string text;
  if (findings.traced.value_or(false)) text = "traced";
  if (!findings.injected.empty()) {
    if (!text.empty()) text += "; ";
    text += "injected: ";
    for (std::size_t i = 0; i < findings.injected.size(); ++i) {
      if (i != 0) text += ", ";
      text += findings.injected[i];
    }
  }
  return text.empty() ? "none" : text;
}

Json integrity_record(std::string_view version, const std::string& executable_sha256,
                      const SignatureState& signature, const IntegrityFindings& findings) {
  Json record = Json::object();
  record["version"] = std::string(version);
  record["executable_sha256"] = executable_sha256.empty() ? Json() : Json(executable_sha256);
  record["signed"] = signature;
  record["traced"] = findings.traced ? Json(*findings.traced) : Json();
  record["injected"] = Json(findings.injected);
  record["evidence"] = Json(findings.evidence);
  return record;
}

}  // namespace vantorix
