#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.h"

namespace vantorix {

// An object's members while it is read, in order of first appearance.
using JsonMembers = std::vector<std::pair<std::string, Json>>;

// Finds a key among an object's members in constant expected time. Slots hold member positions,
// not keys, so the members may move as they grow. Keys are hashed with SipHash under a key drawn
// once per process: a client cannot choose keys that all collide and so make lookups linear.
class JsonKeyIndex {
 public:
  // The position of `key` among `members`, if present.
  std::optional<std::size_t> find(const JsonMembers& members, std::string_view key,
                                  std::uint64_t hash) const;
  // Records the member at `position` (the last one), whose key hashes to `hash`.
  void add(std::size_t position, std::uint64_t hash);

  // Forgets every member, keeping the storage for the next object.
  void clear() {
    slots_.clear();
    hashes_.clear();
  }

  static std::uint64_t hash(std::string_view key);

 private:
  void grow();

  std::vector<std::uint32_t> slots_;   // member position + 1; 0 is an empty slot
  std::vector<std::uint64_t> hashes_;  // by member position
};

// The member that the value after `key` goes to: a new one appended at the end, or the one
// already named so (keeping its first place; its value is reset for the one that follows).
// Small objects are searched by a plain scan; from a few members on, `index` (which must hold
// every member of `members`) is kept and used, since a plain search would make member-heavy
// objects quadratic.
std::size_t select_member(JsonMembers& members, JsonKeyIndex& index, std::string&& key);

}  // namespace vantorix
