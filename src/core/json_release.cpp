#include "core/json_release.h"

#include <cstddef>
#include <vector>

namespace vantorix {
namespace {

// The item at `i` of an array or object.
Json& item(Json& container, std::size_t i) {
  if (container.is_array()) return container.get_ref<Json::array_t&>()[i];
  return (container.get_ref<Json::object_t&>().begin() + static_cast<std::ptrdiff_t>(i))->second;
}

}  // namespace

void release_json(Json& doc) {
  if (!doc.is_structured()) return;
  struct Open {
    Json* node;
    std::size_t next;  // the first item not yet looked at
  };
  // Only the path to the container being emptied is kept, so the extra memory is its depth.
  std::vector<Open> path{{&doc, 0}};
  while (!path.empty()) {
    Open& top = path.back();
    const std::size_t size = top.node->size();
    Json* inner = nullptr;
    while (top.next < size && inner == nullptr) {
      Json& candidate = item(*top.node, top.next++);
      if (candidate.is_structured() && !candidate.empty()) inner = &candidate;
    }
    if (inner != nullptr) {
      path.push_back({inner, 0});  // `top` is not used after this
      continue;
    }
    // Every item is now a plain value or an empty container: each is freed where it stands.
    if (top.node->is_array()) {
      top.node->get_ref<Json::array_t&>().clear();
    } else {
      top.node->get_ref<Json::object_t&>().clear();
    }
    path.pop_back();
  }
}

}  // namespace vantorix
