#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "core/json.h"

namespace vantorix {

// A session's changes, bounded: the first kKeepFirst and the latest kKeepLatest are kept (so a
// flapping finding can neither grow the list nor hide a later real change) and the ones between
// are counted. Not locked: the watch that owns it holds its own lock.
class KeptChanges {
 public:
  static constexpr std::size_t kKeepFirst = 25;
  static constexpr std::size_t kKeepLatest = 25;

  void add(Json change);
  void clear();
  // Oldest first.
  Json list() const;
  std::uint64_t dropped() const { return dropped_; }

 private:
  std::vector<Json> first_;
  std::deque<Json> latest_;
  std::uint64_t dropped_ = 0;
};

}  // namespace vantorix
