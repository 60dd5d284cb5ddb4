#pragma once
// Writes 16-bit greyscale PNG files, which stb_image_write cannot: stored
// (uncompressed) deflate blocks inside a zlib stream, so no compressor is
// needed.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ovra::test {

namespace png16 {
inline uint32_t crc32(std::string_view bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= static_cast<uint8_t>(c);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
  }
  return ~crc;
}

inline void putBigEndian(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
}

inline void putChunk(std::string& out, std::string_view type, const std::string& data) {
  putBigEndian(out, static_cast<uint32_t>(data.size()));
  const std::string body = std::string(type) + data;
  out += body;
  putBigEndian(out, crc32(body));
}
} // namespace png16

/// The bytes of a PNG file holding `pixels` (row by row) at 16 bits of grey.
inline std::string encodeGray16Png(uint32_t width, uint32_t height, std::span<const uint16_t> pixels) {
  std::string raw;
  for (uint32_t y = 0; y < height; ++y) {
    raw.push_back(0); // filter: none
    for (uint32_t x = 0; x < width; ++x) {
      const uint16_t value = pixels[y * width + x];
      raw.push_back(static_cast<char>(value >> 8));
      raw.push_back(static_cast<char>(value & 0xFF));
    }
  }

  constexpr size_t kMaxStoredBlock = 65535;
  std::string zlib = {0x78, 0x01};
  for (size_t offset = 0; offset == 0 || offset < raw.size(); offset += kMaxStoredBlock) {
    const size_t length = std::min(kMaxStoredBlock, raw.size() - offset);
    const bool last = offset + length >= raw.size();
    zlib.push_back(last ? 1 : 0);
    zlib.push_back(static_cast<char>(length & 0xFF));
    zlib.push_back(static_cast<char>(length >> 8));
    zlib.push_back(static_cast<char>(~length & 0xFF));
    zlib.push_back(static_cast<char>((~length >> 8) & 0xFF));
    zlib += raw.substr(offset, length);
  }
  uint32_t a = 1, b = 0;
  for (const char c : raw) {
    a = (a + static_cast<uint8_t>(c)) % 65521;
    b = (b + a) % 65521;
  }
  png16::putBigEndian(zlib, (b << 16) | a);

  std::string header;
  png16::putBigEndian(header, width);
  png16::putBigEndian(header, height);
  header += std::string{16, 0, 0, 0, 0}; // 16 bits, grey, deflate, no filter, no interlace

  std::string file = "\x89PNG\r\n\x1a\n";
  png16::putChunk(file, "IHDR", header);
  png16::putChunk(file, "IDAT", zlib);
  png16::putChunk(file, "IEND", "");
  return file;
}

} // namespace ovra::test
