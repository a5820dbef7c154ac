#include "core/json_key_index.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace vantorix {
namespace {

// Objects up to this many members are searched by a plain scan.
constexpr std::size_t kIndexFrom = 16;

const std::array<unsigned char, crypto_shorthash_KEYBYTES>& hash_key() {
  static const auto key = [] {
    if (sodium_init() < 0) throw std::runtime_error("secure random source unavailable");
    std::array<unsigned char, crypto_shorthash_KEYBYTES> k{};
    crypto_shorthash_keygen(k.data());
    return k;
  }();
  return key;
}

}  // namespace

std::uint64_t JsonKeyIndex::hash(std::string_view key) {
  std::array<unsigned char, crypto_shorthash_BYTES> out{};
  crypto_shorthash(out.data(), reinterpret_cast<const unsigned char*>(key.data()), key.size(),
                   hash_key().data());
  std::uint64_t h = 0;
  for (unsigned char b : out) h = (h << 8) | b;
  return h;
}

std::optional<std::size_t> JsonKeyIndex::find(const JsonMembers& members, std::string_view key,
                                              std::uint64_t hash) const {
  if (slots_.empty()) return std::nullopt;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const std::uint32_t slot = slots_[i];
    if (slot == 0) return std::nullopt;
    const std::size_t pos = slot - 1;
    if (hashes_[pos] == hash && members[pos].first == key) return pos;
  }
}

void JsonKeyIndex::add(std::size_t position, std::uint64_t hash) {
  hashes_.resize(position + 1);
  hashes_[position] = hash;
  // At most half full, so probe runs stay short.
  if ((position + 1) * 2 > slots_.size()) grow();
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i] != 0) i = (i + 1) & mask;
  slots_[i] = static_cast<std::uint32_t>(position + 1);
}

void JsonKeyIndex::grow() {
  slots_.assign(slots_.empty() ? 64 : slots_.size() * 2, 0);
  const std::size_t mask = slots_.size() - 1;
  // Every member but the one being added, which the caller places.
  for (std::size_t pos = 0; pos + 1 < hashes_.size(); ++pos) {
    std::size_t i = hashes_[pos] & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = static_cast<std::uint32_t>(pos + 1);
  }
}

std::size_t select_member(JsonMembers& members, JsonKeyIndex& index, std::string&& key) {
  std::uint64_t hash = 0;
  if (members.size() < kIndexFrom) {
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (members[i].first == key) {
        members[i].second = Json();
        return i;
      }
    }
  } else {
    hash = JsonKeyIndex::hash(key);
    if (std::optional<std::size_t> found = index.find(members, key, hash)) {
      members[*found].second = Json();
      return *found;
    }
  }
  members.emplace_back(std::move(key), Json());
  const std::size_t slot = members.size() - 1;
  if (members.size() > kIndexFrom) {
    index.add(slot, hash);
  } else if (members.size() == kIndexFrom) {
    for (std::size_t i = 0; i < members.size(); ++i) {
      index.add(i, JsonKeyIndex::hash(members[i].first));
    }
  }
  return slot;
}

}  // namespace vantorix
