#include "core/json_text.h"

#include <stdexcept>

#include "core/json_reader.h"

namespace vantorix {
namespace {

void write_scalar(const Json& value, std::string& out) {
  // nlohmann's own escaping with ensure_ascii gives \uXXXX (lower-case hex) and surrogate pairs;
  // invalid UTF-8 is replaced rather than thrown.
  out += value.dump(-1, ' ', true, Json::error_handler_t::replace);
}

// Iterative, so that no document can exhaust the stack however deep it is.
void write_compact(const Json& root, std::string& out) {
  struct Frame {
    const Json* node;
    Json::const_iterator it;
    bool first;
  };
  std::vector<Frame> stack;
  auto open = [&](const Json& node) {
    if (node.is_object()) {
      out += '{';
      stack.push_back({&node, node.cbegin(), true});
    } else if (node.is_array()) {
      out += '[';
      stack.push_back({&node, node.cbegin(), true});
    } else {
      write_scalar(node, out);
    }
  };
  open(root);
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.it == top.node->cend()) {
      out += top.node->is_object() ? '}' : ']';
      stack.pop_back();
      continue;
    }
    if (!top.first) out += ", ";
    top.first = false;
    const Json* child = &*top.it;
    if (top.node->is_object()) {
      write_scalar(Json(top.it.key()), out);
      out += ": ";
    }
    ++top.it;
    open(*child);  // may reallocate `stack`; `top` is not used after this
  }
}

}  // namespace

std::string to_reply_text(const Json& value) {
  std::string out;
  write_compact(value, out);
  return out;
}

std::string to_file_text(const Json& value, std::string_view newline) {
  std::string text = value.dump(2, ' ', true, Json::error_handler_t::replace);
  if (newline == "\n") return text;
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    if (c == '\n') {
      out += newline;
    } else {
      out += c;
    }
  }
  return out;
}

Json parse_json(std::string_view text, int max_depth) {
  try {
    return read_ordered_json(text, max_depth);
  } catch (const Json::exception& e) {
    // Not only syntax errors: a number beyond the double range fails as out_of_range.
    throw std::runtime_error(e.what());
  }
}

}  // namespace vantorix
