// Apple's property lists in both forms: the same document written by Python's plistlib reads as
// the same tree, and hostile files (cut short, pointing out of range, looping, nested or shared
// without end, counting more than they hold) end in a reason, never a fault or a stall.
#include "rules/property_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>

#include "support/test_paths.h"

namespace vantorix {
namespace {

using K = PlistValue::Kind;

std::string fixture(const std::string& name) {
  std::ifstream in(testing_support::source_dir().string() + "/tests/rules/fixtures/plist/" + name,
                   std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const PlistValue& at(const PlistValue& v, std::string_view key) {
  static const PlistValue kNone;
  const PlistValue* m = v.member(key);
  return m != nullptr ? *m : kNone;
}

class BothForms : public testing::TestWithParam<const char*> {};

TEST_P(BothForms, ReadTheSameTree) {
  const std::string bytes = fixture(GetParam());
  ASSERT_FALSE(bytes.empty());
  PropertyList list = read_property_list(bytes);
  ASSERT_TRUE(list.root) << list.error;
  const PlistValue& root = *list.root;
  ASSERT_EQ(root.kind, K::kDict);
  EXPECT_EQ(root.members.size(), 11u);
  EXPECT_TRUE(at(root, "EnterprisePoliciesEnabled").boolean);
  const PlistValue& gen_ai = at(root, "GenerativeAI");
  EXPECT_EQ(at(gen_ai, "Chatbot").kind, K::kBool);
  EXPECT_FALSE(at(gen_ai, "Chatbot").boolean);
  EXPECT_TRUE(at(gen_ai, "Enabled").boolean);
  EXPECT_EQ(at(at(at(root, "AIControls"), "SidebarChatbot"), "Value").text, "blocked");
  EXPECT_EQ(at(root, "GeminiSettings").kind, K::kInteger);
  EXPECT_EQ(at(root, "GeminiSettings").integer, 1);
  EXPECT_EQ(at(root, "Negative").integer, -5);
  EXPECT_EQ(at(root, "Big").integer, 1LL << 40);
  EXPECT_EQ(at(root, "Ratio").kind, K::kReal);
  EXPECT_DOUBLE_EQ(at(root, "Ratio").real, 0.5);
  EXPECT_EQ(at(root, "Text").text, "caf\xC3\xA9 <&> \xF0\x9F\x98\x80");
  const PlistValue& list_value = at(root, "List");
  ASSERT_EQ(list_value.items.size(), 3u);
  EXPECT_EQ(list_value.items[0].text, "a");
  EXPECT_EQ(list_value.items[1].integer, 2);
  EXPECT_EQ(list_value.items[2].kind, K::kBool);
  // Dates and data are not read, but they are no error either.
  EXPECT_EQ(at(root, "When").kind, K::kUnknown);
  EXPECT_EQ(at(root, "Blob").kind, K::kUnknown);
  EXPECT_NE(root.member("When"), nullptr);
  EXPECT_EQ(root.member("Absent"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Plist, BothForms,
                         testing::Values("policies.xml.plist", "policies.binary.plist"));

struct XmlCase {
  const char* name;
  std::string text;
  std::string error;  // "" when it reads
};

TEST(PropertyList, XmlCases) {
  const std::string head = "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">";
  const std::vector<XmlCase> cases = {
      {"character references", head + "<string>&#x41;&#66;&amp;</string></plist>", ""},
      {"CDATA and comments",
       head + "<!-- a --><string>a<![CDATA[<b>]]><!-- c -->d</string></plist>", ""},
      {"empty forms", head + "<dict><key>a</key><string/><key/><dict/></dict></plist>", ""},
      {"without the plist element", "<array><true/><false></false></array>", ""},
      {"an unknown entity", head + "<string>&bomb;</string></plist>", "an unknown entity"},
      {"a DOCTYPE that defines entities",
       "<!DOCTYPE plist [<!ENTITY a \"aaaa\">]><plist><string>&a;</string></plist>",
       "a DOCTYPE with definitions of its own"},
      {"a bad character reference", head + "<string>&#xD800;</string></plist>",
       "a bad character reference"},
      {"cut short", head + "<dict><key>a</key><string>b", "truncated"},
      {"not closed", head + "<string>a</strong></plist>", "an element is not closed"},
      {"text after", head + "<true/></plist><true/>", "text after the property list"},
      {"a value without its key", head + "<dict><string>a</string></dict></plist>",
       "a dictionary value without its key"},
      {"an integer too large", head + "<integer>99999999999999999999</integer></plist>",
       "a bad number"},
      {"an integer that is not one", head + "<integer>12a</integer></plist>", "a bad number"},
      {"an unknown element", head + "<blob>1</blob></plist>", "an unknown element"},
      {"not XML at all", "\x01\x02garbage", "not a property list"},
      {"empty", "", "not a property list"},
  };
  for (const XmlCase& c : cases) {
    PropertyList list = read_xml_property_list(c.text);
    EXPECT_EQ(list.error, c.error) << c.name;
    EXPECT_EQ(list.root.has_value(), c.error.empty()) << c.name;
  }
  PropertyList refs = read_xml_property_list(cases[0].text);
  EXPECT_EQ(refs.root->text, "AB&");
  PropertyList cdata = read_xml_property_list(cases[1].text);
  EXPECT_EQ(cdata.root->text, "a<b>d");
  PropertyList empty = read_xml_property_list(cases[2].text);
  ASSERT_EQ(empty.root->members.size(), 2u);
  EXPECT_EQ(empty.root->members[0].value.kind, K::kString);
  EXPECT_EQ(empty.root->members[1].key, "");
  EXPECT_EQ(empty.root->members[1].value.kind, K::kDict);
}

TEST(PropertyList, XmlNestingAndSizeAreCapped) {
  std::string deep;
  for (int i = 0; i < 1000; ++i) deep += "<array>";
  EXPECT_EQ(read_xml_property_list(deep).error, "nested too deeply");
  std::string nested_ok = "<plist>";
  for (int i = 0; i <= kPlistMaxDepth; ++i) nested_ok += "<array>";
  for (int i = 0; i <= kPlistMaxDepth; ++i) nested_ok += "</array>";
  EXPECT_TRUE(read_xml_property_list(nested_ok + "</plist>").root) << "the deepest allowed";
  std::string many = "<array>";
  for (std::size_t i = 0; i < kPlistMaxValues; ++i) many += "<true/>";
  EXPECT_EQ(read_xml_property_list(many + "</array>").error, "too many values");
}

// A binary property list put together by hand: 2-byte offsets, 1-byte references.
std::string bplist(const std::vector<std::string>& objects, std::uint64_t top = 0,
                   std::uint64_t count = 0, std::uint64_t table = 0) {
  std::string out = "bplist00";
  std::vector<std::size_t> offsets;
  for (const std::string& o : objects) {
    offsets.push_back(out.size());
    out += o;
  }
  const std::size_t at_table = out.size();
  for (std::size_t off : offsets) {
    out += static_cast<char>(off >> 8);
    out += static_cast<char>(off & 0xFF);
  }
  out += std::string(6, '\0');
  out += '\x02';
  out += '\x01';
  auto be64 = [&out](std::uint64_t v) {
    for (int i = 7; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  be64(count != 0 ? count : objects.size());
  be64(top);
  be64(table != 0 ? table : at_table);
  return out;
}

std::string array_of(std::initializer_list<int> refs) {
  std::string o(1, static_cast<char>(0xA0 | refs.size()));
  for (int r : refs) o += static_cast<char>(r);
  return o;
}

TEST(PropertyList, BinaryHostileFiles) {
  const std::string ok = bplist({array_of({1, 2}), "\x09", "\x51x"});
  PropertyList read = read_binary_property_list(ok);
  ASSERT_TRUE(read.root) << read.error;
  ASSERT_EQ(read.root->items.size(), 2u);
  EXPECT_EQ(read.root->items[1].text, "x");

  std::vector<std::string> chain;
  for (int i = 0; i < 100; ++i) chain.push_back(array_of({i + 1}));
  chain.push_back("\x09");
  std::vector<std::string> shared;  // each level uses the next twice: 2^40 places
  for (int i = 0; i < 40; ++i) shared.push_back(array_of({i + 1, i + 1}));
  shared.push_back("\x09");
  // One text of 60 000 bytes used 400 times: 24 MB of copies.
  std::string many_copies(1, '\xAF');
  many_copies += "\x11\x01\x90";  // 400 items
  for (int i = 0; i < 400; ++i) many_copies += '\x01';
  const std::string long_text = std::string("\x5F\x11\xEA\x60", 4) + std::string(60000, 'a');
  std::string wrong_offset = ok;
  wrong_offset[wrong_offset.size() - 32 - 2] = '\x7F';  // the last object's offset, high byte
  std::string bad_sizes = ok;
  bad_sizes[bad_sizes.size() - 32 + 6] = '\x09';

  const std::vector<std::pair<std::string, std::string>> cases = {
      {"bplist01" + ok.substr(8), "not a bplist00 property list"},
      {ok.substr(0, 30), "truncated"},
      {ok.substr(0, ok.size() - 1), "bad trailer"},  // the trailer read a byte early
      {wrong_offset, "offset out of range"},
      {bad_sizes, "bad trailer"},
      {bplist({array_of({0})}), "reference cycle"},
      {bplist({array_of({1}), array_of({0})}), "reference cycle"},
      {bplist({array_of({5})}), "reference out of range"},
      {bplist({"\x09"}, 1), "top object out of range"},
      {bplist({"\x09"}, 0, 1ULL << 62), "too many objects"},
      {bplist({"\x09"}, 0, 0, 1ULL << 62), "offset table out of range"},
      {bplist({"\x09"}, 0, 0, 3), "offset table out of range"},
      {bplist(chain), "nested too deeply"},
      {bplist(shared), "too many values"},
      {bplist({many_copies, long_text}), "too much text"},
      // An array that says it holds 2^62 items, in an extended length.
      {bplist({std::string("\xAF\x13\x40\0\0\0\0\0\0\0", 10)}), "object out of range"},
      {bplist({std::string("\x5F\x13\x40\0\0\0\0\0\0\0", 10)}), "object out of range"},
      {bplist({"\x5F\x20"}), "bad length"},
      {bplist({"\xD1\x01\x02", "\x10\x01", "\x09"}), "a dictionary key is not text"},
      {bplist({"\x6F\x10\xFF"}), "object out of range"},
      {bplist({"\x13\x01"}), "object out of range"},
      {bplist({"\x70"}), "unknown object type"},
  };
  for (const auto& [bytes, error] : cases) {
    PropertyList list = read_property_list(bytes);
    EXPECT_EQ(list.error, error) << testing::PrintToString(bytes);
    EXPECT_FALSE(list.root);
  }
}

TEST(PropertyList, EveryCutOfARealFileEndsInAReason) {
  const std::string whole = fixture("policies.binary.plist");
  ASSERT_GT(whole.size(), 100u);
  for (std::size_t n = 0; n < whole.size(); ++n) {
    PropertyList list = read_property_list(whole.substr(0, n));
    EXPECT_TRUE(!list.root && !list.error.empty()) << n;
  }
  const std::string xml = fixture("policies.xml.plist");
  for (std::size_t n = 0; n + 10 < xml.size(); ++n) {  // the last bytes are only white space
    PropertyList list = read_property_list(xml.substr(0, n));
    EXPECT_TRUE(!list.root && !list.error.empty()) << n;
  }
}

TEST(PropertyList, BinaryTextIsUtf8) {
  // "é" in one byte of the ASCII form, and UTF-16 with a lone surrogate.
  PropertyList list = read_binary_property_list(
      bplist({array_of({1, 2}), "\x51\xE9", std::string("\x62\xD8\x3D\x00\x41", 5)}));
  ASSERT_TRUE(list.root) << list.error;
  EXPECT_EQ(list.root->items[0].text, "\xC3\xA9");
  EXPECT_EQ(list.root->items[1].text,
            "\xEF\xBF\xBD"
            "A");
}

}  // namespace
}  // namespace vantorix
