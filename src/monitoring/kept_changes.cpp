#include "monitoring/kept_changes.h"

namespace vantorix {

void KeptChanges::add(Json change) {
  if (first_.size() < kKeepFirst) {
    first_.push_back(std::move(change));
    return;
  }
  latest_.push_back(std::move(change));
  if (latest_.size() > kKeepLatest) {
    latest_.pop_front();
    ++dropped_;
  }
}

void KeptChanges::clear() {
  first_.clear();
  latest_.clear();
  dropped_ = 0;
}

Json KeptChanges::list() const {
  Json list = Json::array();
  for (const Json& c : first_) list.push_back(c);
  for (const Json& c : latest_) list.push_back(c);
  return list;
}

}  // namespace vantorix
