#include "platforms/linux/compositor_parsing.h"

#include <optional>
#include <stdexcept>
#include <string>

#include "core/json_reader.h"

namespace vantorix {
namespace {

// Deep enough for any real split layout; a deeper document is refused, not walked.
constexpr int kMaxTreeDepth = 200;

Json read_document(std::string_view text, const char* program) {
  try {
    return read_ordered_json(text, kMaxTreeDepth);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string(program) + " printed unreadable JSON: " + e.what());
  }
}

std::optional<std::int64_t> positive_pid(const Json& node) {
  auto it = node.find("pid");
  if (it == node.end() || !it->is_number_integer()) return std::nullopt;
  // Unsigned values beyond int64 wrap negative here and are refused with the rest.
  std::int64_t pid = it->is_number_unsigned() ? static_cast<std::int64_t>(it->get<std::uint64_t>())
                                              : it->get<std::int64_t>();
  if (pid <= 0) return std::nullopt;
  return pid;
}

std::optional<std::string> non_empty_text(const Json& node, const char* name) {
  auto it = node.find(name);
  if (it == node.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
    return std::nullopt;
  }
  return it->get<std::string>();
}

std::string id_text(const Json& node) {
  auto it = node.find("id");
  if (it == node.end()) return "";
  if (it->is_number_integer()) return it->dump();
  if (it->is_string()) return it->get<std::string>();
  return "";
}

}  // namespace

std::vector<ListedWindow> parse_sway_tree(std::string_view text) {
  Json tree = read_document(text, "swaymsg");
  if (!tree.is_object()) throw std::runtime_error("swaymsg printed no window tree");
  std::vector<ListedWindow> windows;
  // Depth-first in document order, without recursion.
  std::vector<const Json*> pending = {&tree};
  while (!pending.empty()) {
    const Json& node = *pending.back();
    pending.pop_back();
    if (!node.is_object()) continue;
    auto pid = positive_pid(node);
    auto name = non_empty_text(node, "name");
    if (pid && name) windows.push_back(ListedWindow{id_text(node), std::move(*name), pid});
    // Children are pushed in reverse so that they come off the stack in their listed order.
    for (const char* key : {"floating_nodes", "nodes"}) {
      auto it = node.find(key);
      if (it == node.end() || !it->is_array()) continue;
      for (auto child = it->rbegin(); child != it->rend(); ++child) pending.push_back(&*child);
    }
  }
  return windows;
}

std::vector<ListedWindow> parse_hyprland_clients(std::string_view text) {
  Json clients = read_document(text, "hyprctl");
  if (!clients.is_array()) throw std::runtime_error("hyprctl printed no client list");
  std::vector<ListedWindow> windows;
  for (const Json& client : clients) {
    if (!client.is_object()) continue;
    auto pid = positive_pid(client);
    auto title = non_empty_text(client, "title");
    if (!pid || !title) continue;
    auto address = non_empty_text(client, "address");
    windows.push_back(ListedWindow{address.value_or(""), std::move(*title), pid});
  }
  return windows;
}

}  // namespace vantorix
