// Property lists, XML and binary: any bytes give a tree or a reason, never both; a tree keeps the
// caps (depth, number of values) and holds only valid UTF-8; and a tree written back as XML
// reads as itself.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "rules/property_list.h"

namespace {

using vantorix::PlistValue;
using K = PlistValue::Kind;

std::size_t check_tree(const PlistValue& v, int depth) {
  FUZZ_CHECK(depth <= vantorix::kPlistMaxDepth, "too deep");
  FUZZ_CHECK(vantorix::fuzz::valid_utf8(v.text), v.text);
  std::size_t n = 1;
  for (const PlistValue& item : v.items) n += check_tree(item, depth + 1);
  for (const auto& [key, member] : v.members) {
    FUZZ_CHECK(vantorix::fuzz::valid_utf8(key), key);
    n += check_tree(member, depth + 1);
  }
  return n;
}

std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else {
      out += c;
    }
  }
  return out;
}

void write_xml(const PlistValue& v, std::string& out) {
  char number[64];
  switch (v.kind) {
    case K::kUnknown:
      out += "<data>AA==</data>";
      break;
    case K::kBool:
      out += v.boolean ? "<true/>" : "<false/>";
      break;
    case K::kInteger:
      out += "<integer>" + std::to_string(v.integer) + "</integer>";
      break;
    case K::kReal:
      std::snprintf(number, sizeof number, "%.17g", v.real);
      out += std::string("<real>") + number + "</real>";
      break;
    case K::kString:
      out += "<string>" + escaped(v.text) + "</string>";
      break;
    case K::kArray:
      out += "<array>";
      for (const PlistValue& item : v.items) write_xml(item, out);
      out += "</array>";
      break;
    case K::kDict:
      out += "<dict>";
      for (const auto& [key, member] : v.members) {
        out += "<key>" + escaped(key) + "</key>";
        write_xml(member, out);
      }
      out += "</dict>";
      break;
  }
}

bool same(const PlistValue& a, const PlistValue& b) {
  if (a.kind != b.kind || a.boolean != b.boolean || a.integer != b.integer || a.text != b.text ||
      a.items.size() != b.items.size() || a.members.size() != b.members.size()) {
    return false;
  }
  if (a.kind == K::kReal && !(a.real == b.real || (std::isnan(a.real) && std::isnan(b.real)))) {
    return false;
  }
  for (std::size_t i = 0; i < a.items.size(); ++i) {
    if (!same(a.items[i], b.items[i])) return false;
  }
  for (std::size_t i = 0; i < a.members.size(); ++i) {
    if (a.members[i].key != b.members[i].key || !same(a.members[i].value, b.members[i].value)) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const vantorix::PropertyList list = vantorix::read_property_list(bytes);
  FUZZ_CHECK(list.root.has_value() != !list.error.empty(), list.error);
  if (!list.root) return 0;
  FUZZ_CHECK(check_tree(*list.root, 0) <= vantorix::kPlistMaxValues, "too many values");
  std::string xml = "<plist>";
  write_xml(*list.root, xml);
  xml += "</plist>";
  const vantorix::PropertyList back = vantorix::read_xml_property_list(xml);
  FUZZ_CHECK(back.root && same(*list.root, *back.root), xml);
  return 0;
}
