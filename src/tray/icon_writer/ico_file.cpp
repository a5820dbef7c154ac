#include "tray/icon_writer/ico_file.h"

#include <zlib.h>

#include <cstdint>
#include <stdexcept>

namespace vantorix {
namespace {

void put16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

void put32_big_endian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void png_chunk(std::string& out, const char* type, const std::string& data) {
  put32_big_endian(out, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  const auto* bytes = reinterpret_cast<const Bytef*>(body.data());
  put32_big_endian(out,
                   static_cast<std::uint32_t>(crc32(0, bytes, static_cast<uInt>(body.size()))));
}

// Rows bottom to top in B, G, R, A order, then the AND mask (1 bit a pixel, rows padded to 32
// bits); the header's height counts both halves.
std::string dib_entry(const RgbaImage& image) {
  const int n = image.size();
  const int mask_row = (n + 31) / 32 * 4;
  std::string out;
  put32(out, 40);
  put32(out, static_cast<std::uint32_t>(n));
  put32(out, static_cast<std::uint32_t>(2 * n));
  put16(out, 1);
  put16(out, 32);
  put32(out, 0);  // BI_RGB
  put32(out, static_cast<std::uint32_t>(n * n * 4 + mask_row * n));
  for (int i = 0; i < 4; ++i) put32(out, 0);
  for (int y = n - 1; y >= 0; --y) {
    for (int x = 0; x < n; ++x) {
      const Rgba c = image.at(x, y);
      out += static_cast<char>(c.b);
      out += static_cast<char>(c.g);
      out += static_cast<char>(c.r);
      out += static_cast<char>(c.a);
    }
  }
  for (int y = n - 1; y >= 0; --y) {
    std::string row(static_cast<std::size_t>(mask_row), '\0');
    for (int x = 0; x < n; ++x) {
      if (image.at(x, y).a == 0)
        row[static_cast<std::size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
    }
    out += row;
  }
  return out;
}

}  // namespace

std::string png_file(const RgbaImage& image) {
  const int n = image.size();
  std::string raw;
  const auto& bytes = image.bytes();
  const std::size_t row = static_cast<std::size_t>(n) * 4;
  for (std::size_t y = 0; y < static_cast<std::size_t>(n); ++y) {
    raw += '\0';  // filter: none
    raw.append(reinterpret_cast<const char*>(bytes.data()) + y * row, row);
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                Z_BEST_COMPRESSION) != Z_OK) {
    throw std::runtime_error("zlib could not compress the PNG image");
  }
  packed.resize(packed_size);

  std::string header;
  put32_big_endian(header, static_cast<std::uint32_t>(n));
  put32_big_endian(header, static_cast<std::uint32_t>(n));
  header +=
      std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter set, no interlace
  std::string out("\x89PNG\r\n\x1a\n", 8);
  png_chunk(out, "IHDR", header);
  png_chunk(out, "IDAT", packed);
  png_chunk(out, "IEND", "");
  return out;
}

std::string ico_file(const std::vector<RgbaImage>& images) {
  std::vector<std::string> entries;
  for (const RgbaImage& image : images) {
    if (image.size() > 256) {
      throw std::invalid_argument("an icon entry cannot be " + std::to_string(image.size()) +
                                  " pixels wide");
    }
    entries.push_back(image.size() >= 256 ? png_file(image) : dib_entry(image));
  }
  std::string out;
  put16(out, 0);
  put16(out, 1);  // an icon, not a cursor
  put16(out, static_cast<unsigned>(images.size()));
  std::size_t offset = 6 + 16 * images.size();
  for (std::size_t i = 0; i < images.size(); ++i) {
    const int n = images[i].size();
    out += static_cast<char>(n >= 256 ? 0 : n);  // 0 stands for 256
    out += static_cast<char>(n >= 256 ? 0 : n);
    out += '\0';  // no palette
    out += '\0';
    put16(out, 1);
    put16(out, 32);
    put32(out, static_cast<std::uint32_t>(entries[i].size()));
    put32(out, static_cast<std::uint32_t>(offset));
    offset += entries[i].size();
  }
  for (const std::string& entry : entries) out += entry;
  return out;
}

}  // namespace vantorix
