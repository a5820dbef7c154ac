// The XML property list: <plist> around one value of <dict>, <array>, <string>, <integer>,
// <real>, <true/>, <false/>, <date> or <data>. A small reader of that vocabulary only, one pass
// forward: the five named entities and character references are decoded, and a DOCTYPE that
// defines entities of its own is refused, so no text expands beyond the file.
#include <charconv>
#include <system_error>
#include <utility>

#include "core/utf8.h"
#include "rules/property_list.h"
#include "rules/property_list_reader.h"

namespace vantorix {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == ':' || c == '.';
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

struct Tag {
  std::string_view name;
  bool empty = false;  // <name/>
};

class XmlReader : public PlistReaderBase {
 public:
  explicit XmlReader(std::string_view text) : s_(text) {}

  PropertyList read() {
    PlistValue root;
    const bool ok = document(root);
    return result(ok, std::move(root));
  }

 private:
  bool at(std::string_view word) const { return s_.substr(pos_, word.size()) == word; }

  // Moves past `end`, which must follow.
  bool skip_past(std::string_view end) {
    const std::size_t found = s_.find(end, pos_);
    if (found == std::string_view::npos) return fail("truncated");
    pos_ = found + end.size();
    return true;
  }

  // White space, the XML declaration, comments and the DOCTYPE.
  bool skip_misc() {
    while (true) {
      while (pos_ < s_.size() && is_space(s_[pos_])) ++pos_;
      if (at("<?")) {
        if (!skip_past("?>")) return false;
      } else if (at("<!--")) {
        if (!skip_past("-->")) return false;
      } else if (at("<!DOCTYPE")) {
        const std::size_t close = s_.find('>', pos_);
        if (close == std::string_view::npos) return fail("truncated");
        if (s_.substr(pos_, close - pos_).find('[') != std::string_view::npos) {
          return fail("a DOCTYPE with definitions of its own");
        }
        pos_ = close + 1;
      } else {
        return true;
      }
    }
  }

  bool open_tag(Tag& tag) {
    if (!at("<") || at("</")) return fail("an element expected");
    std::size_t p = pos_ + 1;
    const std::size_t start = p;
    while (p < s_.size() && is_name_char(s_[p])) ++p;
    tag.name = s_.substr(start, p - start);
    if (tag.name.empty()) return fail("an element expected");
    // Attributes (plist's version) are skipped, quotes respected.
    char quote = 0;
    for (; p < s_.size(); ++p) {
      const char c = s_[p];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        break;
      }
    }
    if (p >= s_.size()) return fail("truncated");
    tag.empty = s_[p - 1] == '/';
    pos_ = p + 1;
    return true;
  }

  bool close_tag(std::string_view name) {
    if (!at("</") || s_.substr(pos_ + 2, name.size()) != name) {
      return fail("an element is not closed");
    }
    std::size_t p = pos_ + 2 + name.size();
    while (p < s_.size() && is_space(s_[p])) ++p;
    if (p >= s_.size() || s_[p] != '>') return fail("an element is not closed");
    pos_ = p + 1;
    return true;
  }

  bool entity(std::string_view ref, std::string& out) {
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& [entity_name, c] : kNamed) {
      if (ref == entity_name) {
        out += c;
        return true;
      }
    }
    if (ref.size() < 2 || ref[0] != '#') return fail("an unknown entity");
    const bool hex = ref[1] == 'x';
    const std::string_view digits = ref.substr(hex ? 2 : 1);
    unsigned long cp = 0;
    auto [end, ec] =
        std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || cp == 0 ||
        cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      return fail("a bad character reference");
    }
    append_utf8(out, static_cast<char32_t>(cp));
    return true;
  }

  // The text up to `</name>`, entities decoded, CDATA kept as it is, comments left out.
  bool text_of(std::string_view name, std::string& out) {
    std::string raw;
    while (true) {
      const std::size_t lt = s_.find('<', pos_);
      if (lt == std::string_view::npos) return fail("truncated");
      for (std::size_t p = pos_; p < lt; ++p) {
        if (s_[p] != '&') {
          raw += s_[p];
          continue;
        }
        const std::size_t semi = s_.find(';', p);
        if (semi == std::string_view::npos || semi > lt) return fail("an unknown entity");
        if (!entity(s_.substr(p + 1, semi - p - 1), raw)) return false;
        p = semi;
      }
      pos_ = lt;
      if (at("<![CDATA[")) {
        const std::size_t end = s_.find("]]>", pos_);
        if (end == std::string_view::npos) return fail("truncated");
        raw += s_.substr(pos_ + 9, end - pos_ - 9);
        pos_ = end + 3;
      } else if (at("<!--")) {
        if (!skip_past("-->")) return false;
      } else {
        break;
      }
    }
    if (!close_tag(name)) return false;
    out = decode_utf8_lossy(raw);
    return true;
  }

  bool document(PlistValue& root) {
    if (at("\xEF\xBB\xBF")) pos_ += 3;
    if (!skip_misc()) return false;
    if (pos_ >= s_.size() || s_[pos_] != '<') return fail("not a property list");
    Tag tag;
    if (!open_tag(tag)) return false;
    if (tag.name == "plist") {
      if (tag.empty) return fail("an empty plist");
      if (!skip_misc() || !open_tag(tag) || !value(tag, 0, root)) return false;
      if (!skip_misc() || !close_tag("plist")) return false;
    } else if (!value(tag, 0, root)) {
      return false;
    }
    if (!skip_misc()) return false;
    return pos_ == s_.size() ? true : fail("text after the property list");
  }

  bool value(const Tag& tag, int depth, PlistValue& out) {
    if (depth > kPlistMaxDepth) return fail("nested too deeply");
    if (++built_ > kPlistMaxValues) return fail("too many values");
    const std::string_view name = tag.name;
    if (name == "true" || name == "false") {
      out.kind = PlistValue::Kind::kBool;
      out.boolean = name == "true";
      return tag.empty || close_tag(name);
    }
    if (name == "array" || name == "dict") return container(tag, depth, out);
    std::string text;
    if (!tag.empty && !text_of(name, text)) return false;
    if (name == "string") {
      out.kind = PlistValue::Kind::kString;
      out.text = std::move(text);
      return true;
    }
    if (name == "integer" || name == "real") return number(name == "integer", text, out);
    if (name == "date" || name == "data") return true;  // not read
    return fail("an unknown element");
  }

  bool number(bool integer, std::string_view text, PlistValue& out) {
    text = trimmed(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const char* end = text.data() + text.size();
    std::from_chars_result r{};
    if (integer) {
      out.kind = PlistValue::Kind::kInteger;
      r = std::from_chars(text.data(), end, out.integer);
    } else {
      out.kind = PlistValue::Kind::kReal;
      r = std::from_chars(text.data(), end, out.real);
    }
    if (text.empty() || r.ec != std::errc() || r.ptr != end) return fail("a bad number");
    return true;
  }

  bool container(const Tag& tag, int depth, PlistValue& out) {
    const bool dict = tag.name == "dict";
    out.kind = dict ? PlistValue::Kind::kDict : PlistValue::Kind::kArray;
    if (tag.empty) return true;
    while (true) {
      if (!skip_misc()) return false;
      if (at("</")) return close_tag(tag.name);
      if (pos_ >= s_.size()) return fail("truncated");
      Tag child;
      if (!open_tag(child)) return false;
      if (!dict) {
        out.items.emplace_back();
        if (!value(child, depth + 1, out.items.back())) return false;
        continue;
      }
      if (child.name != "key") return fail("a dictionary value without its key");
      std::string key;
      if (!child.empty && !text_of("key", key)) return false;
      Tag next;
      if (!skip_misc() || !open_tag(next)) return false;
      out.members.push_back({std::move(key), PlistValue{}});
      if (!value(next, depth + 1, out.members.back().value)) return false;
    }
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  std::size_t built_ = 0;
};

}  // namespace

PropertyList read_xml_property_list(std::string_view text) { return XmlReader(text).read(); }

}  // namespace vantorix
