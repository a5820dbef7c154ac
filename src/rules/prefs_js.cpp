#include "rules/prefs_js.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "core/utf8.h"

namespace vantorix {
namespace {

// Longer names and strings than any preference Firefox writes are refused, not cut.
constexpr std::size_t kMaxName = 256;
constexpr std::size_t kMaxString = 64 * 1024;

class LineScanner {
 public:
  explicit LineScanner(std::string_view line) : s_(line) {}

  void skip_space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r')) ++i_;
  }
  bool take(std::string_view word) {
    skip_space();
    if (s_.substr(i_, word.size()) != word) return false;
    i_ += word.size();
    return true;
  }
  // Nothing but spaces or a // comment left.
  bool at_end() {
    skip_space();
    return i_ == s_.size() || s_.substr(i_, 2) == "//";
  }

  // A JSON-like double-quoted string: \" \\ \/ \n \t \r \b \f and \uXXXX (pairs joined).
  std::optional<std::string> string_literal(std::size_t cap) {
    skip_space();
    if (i_ >= s_.size() || s_[i_] != '"') return std::nullopt;
    ++i_;
    std::string out;
    while (i_ < s_.size()) {
      const char c = s_[i_++];
      if (c == '"') return out;
      if (out.size() > cap) return std::nullopt;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i_ >= s_.size()) return std::nullopt;
      const char e = s_[i_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
        case '\'':
          out += e;
          break;
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'u': {
          std::optional<std::uint32_t> cp = hex4();
          if (!cp) return std::nullopt;
          if (*cp >= 0xD800 && *cp < 0xDC00 && s_.substr(i_, 2) == "\\u") {
            i_ += 2;
            std::optional<std::uint32_t> low = hex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
            *cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
          } else if (*cp >= 0xD800 && *cp <= 0xDFFF) {
            return std::nullopt;
          }
          append_utf8(out, static_cast<char32_t>(*cp));
          break;
        }
        default:
          return std::nullopt;
      }
    }
    return std::nullopt;  // unterminated
  }

  std::optional<PrefValue> value() {
    skip_space();
    if (take("true")) return PrefValue{PrefValue::Kind::kBool, "true"};
    if (take("false")) return PrefValue{PrefValue::Kind::kBool, "false"};
    if (i_ < s_.size() && s_[i_] == '"') {
      std::optional<std::string> text = string_literal(kMaxString);
      if (!text) return std::nullopt;
      return PrefValue{PrefValue::Kind::kString, std::move(*text)};
    }
    std::string digits;
    if (i_ < s_.size() && (s_[i_] == '-' || s_[i_] == '+')) {
      if (s_[i_] == '-') digits += '-';
      ++i_;
    }
    const std::size_t start = i_;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9' && i_ - start < 19) digits += s_[i_++];
    if (i_ == start || (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9')) return std::nullopt;
    return PrefValue{PrefValue::Kind::kInt, digits};
  }

 private:
  std::optional<std::uint32_t> hex4() {
    if (i_ + 4 > s_.size()) return std::nullopt;
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      const char h = s_[i_++];
      v <<= 4;
      if (h >= '0' && h <= '9')
        v |= static_cast<std::uint32_t>(h - '0');
      else if (h >= 'a' && h <= 'f')
        v |= static_cast<std::uint32_t>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F')
        v |= static_cast<std::uint32_t>(h - 'A' + 10);
      else
        return std::nullopt;
    }
    return v;
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

}  // namespace

std::map<std::string, PrefValue> parse_user_prefs(std::string_view text,
                                                  const std::vector<std::string_view>& wanted) {
  std::map<std::string, PrefValue> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    LineScanner line(text.substr(pos, end - pos));
    pos = end + 1;
    if (!line.take("user_pref") || !line.take("(")) continue;
    std::optional<std::string> name = line.string_literal(kMaxName);
    if (!name || std::find(wanted.begin(), wanted.end(), *name) == wanted.end()) continue;
    if (!line.take(",")) continue;
    std::optional<PrefValue> value = line.value();
    if (!value || !line.take(")") || !line.take(";") || !line.at_end()) continue;
    out[*name] = std::move(*value);
  }
  return out;
}

}  // namespace vantorix
