#include "core/json_fast_reader.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

#include "core/json_key_index.h"
#include "core/json_release.h"
#include "core/utf8.h"

namespace vantorix {
namespace {

// What a byte inside a string asks for.
enum ByteClass : unsigned char { kPlain, kQuote, kEscape, kControl, kMultiByte };

constexpr std::array<unsigned char, 256> make_string_classes() {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 256; ++c) {
    t[c] = c < 0x20 ? kControl : c >= 0x80 ? kMultiByte : kPlain;
  }
  t['"'] = kQuote;
  t['\\'] = kEscape;
  return t;
}
constexpr std::array<unsigned char, 256> kStringClass = make_string_classes();

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// Length of the well-formed UTF-8 sequence that starts at `p` (a byte of 0x80 or above), or 0:
// the ranges the library's lexer accepts, so no overlong form and no surrogate.
std::size_t utf8_sequence(const char* p, const char* end) {
  const auto b = static_cast<unsigned char>(p[0]);
  unsigned char low = 0x80, high = 0xBF;
  std::size_t n = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b == 0xE0) {
    n = 3;
    low = 0xA0;
  } else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) {
    n = 3;
  } else if (b == 0xED) {
    n = 3;
    high = 0x9F;
  } else if (b == 0xF0) {
    n = 4;
    low = 0x90;
  } else if (b >= 0xF1 && b <= 0xF3) {
    n = 4;
  } else if (b == 0xF4) {
    n = 4;
    high = 0x8F;
  } else {
    return 0;
  }
  if (static_cast<std::size_t>(end - p) < n) return 0;
  const auto second = static_cast<unsigned char>(p[1]);
  if (second < low || second > high) return 0;
  for (std::size_t i = 2; i < n; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    if (c < 0x80 || c > 0xBF) return 0;
  }
  return n;
}

class FastReader {
 public:
  FastReader(std::string_view text, int max_depth)
      : p_(text.data()), end_(text.data() + text.size()), max_depth_(max_depth) {}

  bool read(Json& root);

 private:
  // An array or object being read. Its place stays valid while it is open, because only the
  // innermost open container ever grows.
  struct Open {
    Json* node;
    bool object;
    std::size_t slot = 0;  // object: the member the next value goes to
  };
  // An object's members while it is read (see OrderedBuilder), one set per nesting level so
  // that their storage serves every object read at that level.
  struct Level {
    JsonMembers members;
    JsonKeyIndex index;
  };
  // Levels move when more are added; the members' storage, which open nodes point into, moves
  // with them.
  static_assert(std::is_nothrow_move_constructible_v<Level>);

  enum class Next { value, done, fail };

  void skip_space() {
    while (p_ != end_ && is_space(*p_)) ++p_;
  }
  bool open(bool object);
  void close();
  Next after_value();
  bool read_key();
  bool read_string(std::string& out);
  bool read_escape(std::string& out);
  bool read_hex4(std::uint32_t& cp);
  bool read_number(Json& out);
  bool read_word(std::string_view word);
  Json* place(Json&& value);

  const char* p_;
  const char* end_;
  const int max_depth_;
  Json* root_ = nullptr;
  std::vector<Open> open_;
  std::vector<Level> levels_;
};

bool FastReader::read(Json& root) {
  root_ = &root;
  skip_space();
  for (;;) {
    // A value starts here.
    if (p_ == end_) return false;
    switch (*p_) {
      case '{':
      case '[':
        if (!open(*p_ == '{')) return false;
        skip_space();
        if (p_ != end_ && *p_ == (open_.back().object ? '}' : ']')) break;  // empty
        if (open_.back().object && !read_key()) return false;
        continue;
      case '"': {
        std::string s;
        if (!read_string(s)) return false;
        place(Json(std::move(s)));
        break;
      }
      case 't':
        if (!read_word("true")) return false;
        place(Json(true));
        break;
      case 'f':
        if (!read_word("false")) return false;
        place(Json(false));
        break;
      case 'n':
        if (!read_word("null")) return false;
        place(Json(nullptr));
        break;
      default: {
        Json number;
        if (!read_number(number)) return false;
        place(std::move(number));
      }
    }
    switch (after_value()) {
      case Next::value:
        continue;
      case Next::done:
        return true;
      case Next::fail:
        return false;
    }
  }
}

bool FastReader::open(bool object) {
  if (open_.size() >= static_cast<std::size_t>(max_depth_)) return false;
  ++p_;
  // An object is put in place when it closes, from its level's members.
  Json* node = place(object ? Json() : Json(Json::value_t::array));
  open_.push_back({node, object});
  if (object && levels_.size() < open_.size()) levels_.resize(open_.size());
  return true;
}

void FastReader::close() {
  const Open top = open_.back();
  if (top.object) {
    Level& level = levels_[open_.size() - 1];
    Json object(Json::value_t::object);
    auto& members = object.get_ref<Json::object_t&>();
    members.reserve(level.members.size());
    for (auto& [k, v] : level.members) members.emplace_back(std::move(k), std::move(v));
    *top.node = std::move(object);
    level.members.clear();
    level.index.clear();
  }
  open_.pop_back();
}

// Closes what ends after a value; `value` when another one follows (its key already read).
FastReader::Next FastReader::after_value() {
  for (;;) {
    skip_space();
    if (open_.empty()) return p_ == end_ ? Next::done : Next::fail;
    if (p_ == end_) return Next::fail;
    const char c = *p_++;
    const bool object = open_.back().object;
    if (c == ',') {
      skip_space();
      if (object && !read_key()) return Next::fail;
      return Next::value;
    }
    if (c != (object ? '}' : ']')) return Next::fail;
    close();
  }
}

bool FastReader::read_key() {
  if (p_ == end_ || *p_ != '"') return false;
  std::string key;
  if (!read_string(key)) return false;
  skip_space();
  if (p_ == end_ || *p_ != ':') return false;
  ++p_;
  skip_space();
  Level& level = levels_[open_.size() - 1];
  open_.back().slot = select_member(level.members, level.index, std::move(key));
  return true;
}

bool FastReader::read_string(std::string& out) {
  ++p_;  // the opening quote
  const char* run = p_;
  for (;;) {
    while (p_ != end_ && kStringClass[static_cast<unsigned char>(*p_)] == kPlain) ++p_;
    if (p_ == end_) return false;
    switch (kStringClass[static_cast<unsigned char>(*p_)]) {
      case kQuote:
        out.append(run, p_);
        ++p_;
        return true;
      case kMultiByte: {
        const std::size_t n = utf8_sequence(p_, end_);
        if (n == 0) return false;
        p_ += n;
        break;
      }
      case kEscape:
        out.append(run, p_);
        if (!read_escape(out)) return false;
        run = p_;
        break;
      default:  // a control character
        return false;
    }
  }
}

bool FastReader::read_escape(std::string& out) {
  ++p_;  // the backslash
  if (p_ == end_) return false;
  switch (*p_++) {
    case '"':
      out += '"';
      return true;
    case '\\':
      out += '\\';
      return true;
    case '/':
      out += '/';
      return true;
    case 'b':
      out += '\b';
      return true;
    case 'f':
      out += '\f';
      return true;
    case 'n':
      out += '\n';
      return true;
    case 'r':
      out += '\r';
      return true;
    case 't':
      out += '\t';
      return true;
    case 'u':
      break;
    default:
      return false;
  }
  std::uint32_t cp = 0;
  if (!read_hex4(cp)) return false;
  if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // a low surrogate alone
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    // A high surrogate needs its low half at once.
    if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
    p_ += 2;
    std::uint32_t low = 0;
    if (!read_hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
  }
  append_utf8(out, static_cast<char32_t>(cp));
  return true;
}

bool FastReader::read_hex4(std::uint32_t& cp) {
  if (end_ - p_ < 4) return false;
  cp = 0;
  for (int i = 0; i < 4; ++i) {
    const char c = *p_++;
    std::uint32_t v = 0;
    if (c >= '0' && c <= '9') {
      v = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      v = static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      v = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return false;
    }
    cp = (cp << 4) | v;
  }
  return true;
}

// The library's rule: an integer that fits 64 bits is an unsigned number, or a signed one when
// it has a minus; anything else is the double the text converts to, and one beyond the range of
// a double is an error.
bool FastReader::read_number(Json& out) {
  const char* start = p_;
  const bool negative = *p_ == '-';
  if (negative) ++p_;
  if (p_ == end_) return false;
  const char* digits = p_;
  if (*p_ == '0') {
    ++p_;
  } else if (*p_ >= '1' && *p_ <= '9') {
    while (p_ != end_ && is_digit(*p_)) ++p_;
  } else {
    return false;
  }
  const char* digits_end = p_;
  bool integral = true;
  if (p_ != end_ && *p_ == '.') {
    ++p_;
    if (p_ == end_ || !is_digit(*p_)) return false;
    while (p_ != end_ && is_digit(*p_)) ++p_;
    integral = false;
  }
  if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
    ++p_;
    if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
    if (p_ == end_ || !is_digit(*p_)) return false;
    while (p_ != end_ && is_digit(*p_)) ++p_;
    integral = false;
  }
  if (integral && digits_end - digits <= 20) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t v = 0;
    bool fits = true;
    for (const char* d = digits; d != digits_end && fits; ++d) {
      const auto digit = static_cast<std::uint64_t>(*d - '0');
      fits = v <= (kMax - digit) / 10;
      v = v * 10 + digit;
    }
    if (fits && !negative) {
      out = Json(static_cast<Json::number_unsigned_t>(v));
      return true;
    }
    if (fits && v <= std::uint64_t{1} << 63) {
      out = Json(static_cast<Json::number_integer_t>(std::uint64_t{0} - v));
      return true;
    }
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(start, p_, value);
  // An out-of-range result (overflow, or underflow that the library's conversion still
  // accepts) is left to the library.
  if (ec != std::errc() || end != p_ || !std::isfinite(value)) return false;
  out = Json(static_cast<Json::number_float_t>(value));
  return true;
}

bool FastReader::read_word(std::string_view word) {
  if (static_cast<std::size_t>(end_ - p_) < word.size() ||
      std::memcmp(p_, word.data(), word.size()) != 0) {
    return false;
  }
  p_ += word.size();
  return true;
}

Json* FastReader::place(Json&& value) {
  if (open_.empty()) {
    *root_ = std::move(value);
    return root_;
  }
  const Open& top = open_.back();
  if (!top.object) {
    auto& items = top.node->get_ref<Json::array_t&>();
    items.push_back(std::move(value));
    return &items.back();
  }
  Json& slot = levels_[open_.size() - 1].members[top.slot].second;
  slot = std::move(value);
  return &slot;
}

}  // namespace

bool read_json_fast(std::string_view text, int max_depth, Json& out) {
  FastReader reader(text, max_depth);
  if (reader.read(out)) return true;
  release_json(out);  // what was read of a large body before its flaw, freed cheaply
  return false;
}

}  // namespace vantorix
