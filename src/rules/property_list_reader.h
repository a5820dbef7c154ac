#pragma once
#include <string>
#include <string_view>
#include <utility>

#include "rules/property_list.h"

namespace vantorix {

// What the XML and the binary reader share: the first failure's reason, and the result made of
// the tree or of that reason.
class PlistReaderBase {
 protected:
  // Keeps the first reason: a later one is only a consequence of it.
  bool fail(std::string_view why) {
    if (error_.empty()) error_ = why;
    return false;
  }
  PropertyList result(bool read, PlistValue root) const {
    PropertyList out;
    if (read) {
      out.root = std::move(root);
    } else {
      out.error = error_;
    }
    return out;
  }

  std::string error_;
};

}  // namespace vantorix
