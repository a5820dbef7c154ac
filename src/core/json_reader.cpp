#include "core/json_reader.h"

#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "core/json_fast_reader.h"
#include "core/json_key_index.h"

namespace vantorix {
namespace {

struct OpenNode {
  Json* node;
  // An object's members while it is read. Keys are not const here, so the members move (rather
  // than copy their whole values) when the vector grows; the object is filled once, at its end.
  JsonMembers members;
  JsonKeyIndex index;    // select_member's index of `members`
  std::size_t slot = 0;  // the member the next value goes to
};

// Open nodes point into their parents' members; the stack must move them, never copy them.
static_assert(std::is_nothrow_move_constructible_v<OpenNode>);

class OrderedBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  OrderedBuilder(Json& root, int max_depth) : root_(root), max_depth_(max_depth) {}

  bool null() { return place(Json(nullptr)) != nullptr; }
  bool boolean(bool v) { return place(Json(v)) != nullptr; }
  bool number_integer(number_integer_t v) { return place(Json(v)) != nullptr; }
  bool number_unsigned(number_unsigned_t v) { return place(Json(v)) != nullptr; }
  bool number_float(number_float_t v, const string_t&) { return place(Json(v)) != nullptr; }
  bool string(string_t& v) { return place(Json(std::move(v))) != nullptr; }
  bool binary(binary_t& v) { return place(Json(std::move(v))) != nullptr; }

  bool start_object(std::size_t) {
    open_container();
    open_.push_back({place(Json::object()), {}, {}, 0});
    return true;
  }
  bool start_array(std::size_t) {
    open_container();
    open_.push_back({place(Json::array()), {}, {}, 0});
    return true;
  }
  bool end_object() {
    OpenNode& top = open_.back();
    auto& object = top.node->get_ref<Json::object_t&>();
    object.reserve(top.members.size());
    for (auto& [k, v] : top.members) object.emplace_back(std::move(k), std::move(v));
    open_.pop_back();
    return true;
  }
  bool end_array() {
    open_.pop_back();
    return true;
  }

  bool key(string_t& k) {
    OpenNode& top = open_.back();
    top.slot = select_member(top.members, top.index, std::move(k));
    return true;
  }

  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& ex) {
    throw ex;
  }

 private:
  // The one place the limit is applied: a container may open only while fewer than
  // `max_depth_` are open, so values of any kind sit inside at most `max_depth_` of them.
  void open_container() const {
    if (open_.size() >= static_cast<std::size_t>(max_depth_)) {
      throw std::runtime_error("JSON nesting too deep");
    }
  }

  // Puts a value where the text has it and returns its place in the document. Only the
  // innermost open container ever grows, so the places of the open ones stay valid.
  Json* place(Json&& value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    OpenNode& top = open_.back();
    if (top.node->is_array()) {
      auto& items = top.node->get_ref<Json::array_t&>();
      items.push_back(std::move(value));
      return &items.back();
    }
    Json& slot = top.members[top.slot].second;
    slot = std::move(value);
    return &slot;
  }

  Json& root_;
  int max_depth_;
  std::vector<OpenNode> open_;
};

}  // namespace

Json read_ordered_json_by_library(std::string_view text, int max_depth) {
  Json root;
  OrderedBuilder builder(root, max_depth);
  Json::sax_parse(text.begin(), text.end(), &builder);
  return root;
}

Json read_ordered_json(std::string_view text, int max_depth) {
  Json root;
  if (read_json_fast(text, max_depth, root)) return root;
  // Errors and the rare forms the fast reader leaves alone: the library's lexer decides, with
  // its own messages.
  return read_ordered_json_by_library(text, max_depth);
}

}  // namespace vantorix
