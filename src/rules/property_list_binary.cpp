// The binary property list: "bplist00", the objects, a table of their offsets and a 32-byte
// trailer that gives the sizes of offsets and references, the object count, the top object and
// where the table starts. Objects refer to each other by index, so a hostile file can point out
// of range, loop back on itself, or share one object many times over: every index and length is
// checked against the file, an object met again while it is being read is a cycle, and every
// place an object is used counts towards the value cap.
#include <bit>
#include <cstdint>

#include "core/utf8.h"
#include "rules/property_list.h"
#include "rules/property_list_reader.h"

namespace vantorix {
namespace {

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kTrailerSize = 32;

class BinaryReader : public PlistReaderBase {
 public:
  explicit BinaryReader(std::string_view bytes) : bytes_(bytes) {}

  PropertyList read() {
    PlistValue root;
    const bool ok = trailer() && value(top_, 0, root);
    return result(ok, std::move(root));
  }

 private:
  // Whether `n` bytes from `at` lie within the objects.
  bool fits(std::uint64_t at, std::uint64_t n) const { return at <= end_ && n <= end_ - at; }

  std::uint64_t big_endian(std::size_t at, unsigned n) const {
    std::uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(bytes_[at + i]);
    return v;
  }

  bool trailer() {
    if (bytes_.size() < kHeaderSize + 1 + kTrailerSize) return fail("truncated");
    if (bytes_.substr(0, kHeaderSize) != "bplist00") return fail("not a bplist00 property list");
    const std::size_t t = bytes_.size() - kTrailerSize;
    offset_size_ = static_cast<unsigned char>(bytes_[t + 6]);
    ref_size_ = static_cast<unsigned char>(bytes_[t + 7]);
    count_ = big_endian(t + 8, 8);
    top_ = big_endian(t + 16, 8);
    const std::uint64_t table = big_endian(t + 24, 8);
    if (offset_size_ < 1 || offset_size_ > 8 || ref_size_ < 1 || ref_size_ > 8) {
      return fail("bad trailer");
    }
    if (count_ == 0) return fail("no objects");
    if (count_ > kPlistMaxValues) return fail("too many objects");
    if (top_ >= count_) return fail("top object out of range");
    // The table lies between the objects and the trailer.
    if (table <= kHeaderSize || table > t || count_ * offset_size_ > t - table) {
      return fail("offset table out of range");
    }
    table_ = table;
    end_ = table;
    open_.assign(count_, false);
    return true;
  }

  // An object's count: in the marker's low four bits, or with 0xF there, in an integer object
  // that follows the marker.
  bool length(std::uint64_t& at, unsigned info, std::uint64_t& n) {
    if (info != 0xF) {
      n = info;
      return true;
    }
    if (!fits(at, 1)) return fail("object out of range");
    const auto marker = static_cast<unsigned char>(bytes_[at]);
    if ((marker >> 4) != 0x1 || (marker & 0xF) > 3) return fail("bad length");
    const unsigned size = 1u << (marker & 0xF);
    if (!fits(at + 1, size)) return fail("object out of range");
    n = big_endian(at + 1, size);
    at += 1 + size;
    return true;
  }

  // `n` references of `ref_size_` bytes at `at`, each checked against the object count.
  bool references(std::uint64_t at, std::uint64_t n, std::vector<std::uint64_t>& refs) {
    if (n > end_ / ref_size_ || !fits(at, n * ref_size_)) return fail("object out of range");
    refs.clear();
    for (std::uint64_t i = 0; i < n; ++i) {
      const std::uint64_t ref = big_endian(at + i * ref_size_, ref_size_);
      if (ref >= count_) return fail("reference out of range");
      refs.push_back(ref);
    }
    return true;
  }

  // One shared text used in many places would be copied to each: the copies are capped too.
  // `bytes` is the most the text takes as UTF-8.
  bool text_allowed(std::uint64_t bytes) {
    text_bytes_ += bytes;
    return text_bytes_ <= kPlistMaxTextBytes ? true : fail("too much text");
  }

  bool value(std::uint64_t index, int depth, PlistValue& out) {
    if (depth > kPlistMaxDepth) return fail("nested too deeply");
    if (++built_ > kPlistMaxValues) return fail("too many values");
    if (open_[index]) return fail("reference cycle");
    const std::uint64_t offset = big_endian(table_ + index * offset_size_, offset_size_);
    if (offset < kHeaderSize || !fits(offset, 1)) return fail("offset out of range");
    const auto marker = static_cast<unsigned char>(bytes_[offset]);
    const unsigned info = marker & 0xF;
    std::uint64_t at = offset + 1;
    std::uint64_t n = 0;
    switch (marker >> 4) {
      case 0x0:
        if (info == 0x8 || info == 0x9) {
          out.kind = PlistValue::Kind::kBool;
          out.boolean = info == 0x9;
        } else if (info != 0x0 && info != 0xF) {
          return fail("bad marker");
        }
        return true;
      case 0x1: {
        if (info > 4) return fail("bad integer");
        const unsigned size = 1u << info;
        if (!fits(at, size)) return fail("object out of range");
        if (size == 16) return true;  // 128-bit: not read
        const std::uint64_t v = big_endian(at, size);
        out.kind = PlistValue::Kind::kInteger;
        // Eight bytes are signed; fewer are unsigned.
        out.integer = static_cast<long long>(v);
        return true;
      }
      case 0x2: {
        if (info != 2 && info != 3) return fail("bad real");
        const unsigned size = 1u << info;
        if (!fits(at, size)) return fail("object out of range");
        out.kind = PlistValue::Kind::kReal;
        const std::uint64_t v = big_endian(at, size);
        out.real = size == 4 ? std::bit_cast<float>(static_cast<std::uint32_t>(v))
                             : std::bit_cast<double>(v);
        return true;
      }
      case 0x3:
        if (info != 3) return fail("bad date");
        return fits(at, 8) ? true : fail("object out of range");
      case 0x4:  // data
        if (!length(at, info, n)) return false;
        return fits(at, n) ? true : fail("object out of range");
      case 0x5:  // ASCII text
        if (!length(at, info, n)) return false;
        if (!fits(at, n)) return fail("object out of range");
        if (!text_allowed(2 * n)) return false;
        out.kind = PlistValue::Kind::kString;
        for (std::uint64_t i = 0; i < n; ++i) {
          append_utf8(out.text, static_cast<unsigned char>(bytes_[at + i]));
        }
        return true;
      case 0x6:  // UTF-16 text, big-endian, `n` code units
        if (!length(at, info, n)) return false;
        if (n > end_ / 2 || !fits(at, 2 * n)) return fail("object out of range");
        if (!text_allowed(3 * n)) return false;
        out.kind = PlistValue::Kind::kString;
        out.text = utf16_text(at, n);
        return true;
      case 0x8:  // UID
        return fits(at, info + 1) ? true : fail("object out of range");
      case 0xA:
      case 0xC:  // set: checked, not read
      case 0xD:
        return container(marker >> 4, index, at, info, depth, out);
      default:
        return fail("unknown object type");
    }
  }

  bool container(unsigned type, std::uint64_t index, std::uint64_t at, unsigned info, int depth,
                 PlistValue& out) {
    std::uint64_t n = 0;
    if (!length(at, info, n)) return false;
    std::vector<std::uint64_t> refs;
    if (type == 0xD) {
      if (n > end_ / 2) return fail("object out of range");
      n *= 2;
    }
    if (!references(at, n, refs)) return false;
    if (type == 0xC) return true;
    open_[index] = true;
    bool ok = true;
    if (type == 0xA) {
      out.kind = PlistValue::Kind::kArray;
      for (std::uint64_t ref : refs) {
        out.items.emplace_back();
        if (!(ok = value(ref, depth + 1, out.items.back()))) break;
      }
    } else {
      out.kind = PlistValue::Kind::kDict;
      const std::size_t pairs = refs.size() / 2;
      for (std::size_t i = 0; ok && i < pairs; ++i) {
        PlistValue key;
        if (!(ok = value(refs[i], depth + 1, key))) break;
        if (key.kind != PlistValue::Kind::kString) {
          ok = fail("a dictionary key is not text");
          break;
        }
        out.members.push_back({std::move(key.text), PlistValue{}});
        ok = value(refs[pairs + i], depth + 1, out.members.back().value);
      }
    }
    open_[index] = false;
    return ok;
  }

  std::string utf16_text(std::uint64_t at, std::uint64_t units) const {
    std::string text;
    for (std::uint64_t i = 0; i < units; ++i) {
      char32_t c = static_cast<char32_t>(big_endian(at + 2 * i, 2));
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
        const auto low = static_cast<char32_t>(big_endian(at + 2 * (i + 1), 2));
        if (low >= 0xDC00 && low <= 0xDFFF) {
          c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
          ++i;
        }
      }
      if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;  // an unpaired surrogate
      append_utf8(text, c);
    }
    return text;
  }

  std::string_view bytes_;
  unsigned offset_size_ = 0;
  unsigned ref_size_ = 0;
  std::uint64_t count_ = 0;
  std::uint64_t top_ = 0;
  std::uint64_t table_ = 0;
  std::uint64_t end_ = 0;   // the objects end where the offset table starts
  std::vector<bool> open_;  // objects being read now, to find cycles
  std::size_t built_ = 0;
  std::uint64_t text_bytes_ = 0;
};

}  // namespace

PropertyList read_binary_property_list(std::string_view bytes) {
  return BinaryReader(bytes).read();
}

}  // namespace vantorix
