#pragma once
// Apple's property lists, XML and binary ("bplist00"), read into a small value tree. The files
// come from outside the agent: every count, offset and reference is checked, the tree is capped
// in size and depth, and bad input gives a reason, never a fault.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorix {

struct PlistMember;

struct PlistValue {
  // kUnknown: a kind that is not read (date, data, UID, set, null).
  enum class Kind { kUnknown, kBool, kInteger, kReal, kString, kArray, kDict };
  Kind kind = Kind::kUnknown;
  bool boolean = false;
  long long integer = 0;
  double real = 0;
  std::string text;                  // kString
  std::vector<PlistValue> items;     // kArray
  std::vector<PlistMember> members;  // kDict, in the file's order

  // A dictionary's member by key (the last one when a key repeats); nullptr when there is none.
  const PlistValue* member(std::string_view key) const;
};

struct PlistMember {
  std::string key;
  PlistValue value;
};

struct PropertyList {
  std::optional<PlistValue> root;
  std::string error;  // why `root` is empty
};

// At most this many values and bytes of text are built from one file (a binary list's shared
// objects count once per place they are used), nested no deeper than this.
inline constexpr std::size_t kPlistMaxValues = 100000;
inline constexpr std::size_t kPlistMaxTextBytes = 16 * 1024 * 1024;
inline constexpr int kPlistMaxDepth = 64;

// Reads either form, told apart by the binary form's "bplist00" magic.
PropertyList read_property_list(std::string_view bytes);
PropertyList read_xml_property_list(std::string_view text);
PropertyList read_binary_property_list(std::string_view bytes);

}  // namespace vantorix
