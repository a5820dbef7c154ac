#pragma once
#include <string_view>
#include <vector>

#include "platforms/linux/window_parsing.h"

namespace vantorix {

// The windows of a `swaymsg -r -t get_tree` document: every node, at any depth under `nodes`
// and `floating_nodes`, that has a non-empty `name` and a positive `pid` (native and XWayland
// windows alike); `wid` is the node's `id`. Throws std::runtime_error when the text is not
// JSON or not a tree.
std::vector<ListedWindow> parse_sway_tree(std::string_view text);

// The windows of a `hyprctl clients -j` document: every client with a non-empty `title` and a
// positive `pid`; `wid` is its `address`. Throws std::runtime_error when the text is not JSON or
// not a list.
std::vector<ListedWindow> parse_hyprland_clients(std::string_view text);

}  // namespace vantorix
