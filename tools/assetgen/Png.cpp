/*
 * Encodes images as PNG bytes in memory by two routes. The 8-bit overload hands the whole job to
 * stb_image_write. The 16-bit one lays out big-endian samples, filters each row, compresses the
 * result and wraps it in chunks with their own checksums. Both copy the library's buffer into a
 * vector before freeing it, and throw if the library returns null.
 */
#include "Png.hpp"

#include <array>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace assetgen {
namespace {

constexpr int kDeflateQuality = 8;

// Returns the running value without the final inversion, which putChunk applies. The table holds
// the effect of each byte value, so the loop handles a byte per step instead of a bit.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0xFFFFFFFFu) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) {
        c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      }
      t[n] = c;
    }
    return t;
  }();
  for (std::size_t i = 0; i < size; ++i) {
    crc = table[(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
  }
  return crc;
}

void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

// The length field counts the payload alone, while the checksum covers the type and the payload
// but not the length. That is why typeStart is taken after the length is written.
void putChunk(std::vector<std::uint8_t>& out, std::string_view type, const std::vector<std::uint8_t>& payload) {
  putBigEndian(out, static_cast<std::uint32_t>(payload.size()));
  const std::size_t typeStart = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), payload.begin(), payload.end());
  const std::uint32_t crc = crc32(out.data() + typeStart, out.size() - typeStart) ^ 0xFFFFFFFFu;
  putBigEndian(out, crc);
}

// Predicts a byte from its left (a), upper (b) and upper-left (c) neighbours, choosing the one
// nearest to a + b - c. For 10, 20 and 15 the estimate is 15, so c wins. Ties must resolve in the
// order a, b, c, because a decoder repeats the same choice.
std::uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) {
    return static_cast<std::uint8_t>(a);
  }
  return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

} // namespace

std::vector<std::uint8_t> encodePng(const Image8& image) {
  // This is a global of stb_image_write, so the setting outlasts the call.
  stbi_write_png_compression_level = kDeflateQuality;
  int size = 0;
  // The stride equals width times channels, so rows must be packed without padding.
  unsigned char* png = stbi_write_png_to_mem(image.pixels.data(), image.width * image.channels, image.width,
                                             image.height, image.channels, &size);
  if (png == nullptr) {
    throw std::runtime_error("PNG encoding failed");
  }
  std::vector<std::uint8_t> bytes(png, png + size);
  STBIW_FREE(png);
  return bytes;
}

std::vector<std::uint8_t> encodePng(const Image16& image) {
  // Samples are big-endian in the file. Every row uses the Paeth filter, which
  // suits smooth height data well.
  constexpr int kBytesPerPixel = 2;
  constexpr std::uint8_t kPaethFilter = 4;
  const std::size_t rowBytes = static_cast<std::size_t>(image.width) * kBytesPerPixel;
  // The buffer is sized from the dimensions but filled by sample count, so pixels must not hold
  // more than width times height samples.
  std::vector<std::uint8_t> raw(rowBytes * image.height);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    raw[2 * i] = static_cast<std::uint8_t>(image.pixels[i] >> 8);
    raw[2 * i + 1] = static_cast<std::uint8_t>(image.pixels[i]);
  }
  std::vector<std::uint8_t> filtered;
  filtered.reserve((rowBytes + 1) * image.height);
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* row = raw.data() + y * rowBytes;
    const std::uint8_t* above = y > 0 ? row - rowBytes : nullptr;
    // Each row starts with its own filter byte, hence the extra byte per row in the reservation.
    filtered.push_back(kPaethFilter);
    for (std::size_t i = 0; i < rowBytes; ++i) {
      // Neighbours outside the image count as zero. The left neighbour is a whole pixel back, so
      // high bytes are predicted from high bytes and low from low.
      const int a = i >= kBytesPerPixel ? row[i - kBytesPerPixel] : 0;
      const int b = above ? above[i] : 0;
      const int c = (above && i >= kBytesPerPixel) ? above[i - kBytesPerPixel] : 0;
      // The difference is kept modulo 256: 3 minus a prediction of 250 stores 9, and the decoder's
      // 250 + 9 wraps back to 3. Predictions read the raw rows, never the filtered output.
      filtered.push_back(static_cast<std::uint8_t>(row[i] - paeth(a, b, c)));
    }
  }

  int zlibSize = 0;
  unsigned char* zlib =
      stbi_zlib_compress(filtered.data(), static_cast<int>(filtered.size()), &zlibSize, kDeflateQuality);
  if (zlib == nullptr) {
    throw std::runtime_error("PNG deflate failed");
  }
  std::vector<std::uint8_t> idat(zlib, zlib + zlibSize);
  STBIW_FREE(zlib);

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  putBigEndian(header, static_cast<std::uint32_t>(image.width));
  putBigEndian(header, static_cast<std::uint32_t>(image.height));
  header.push_back(16); // bit depth
  header.push_back(0);  // colour type: greyscale
  header.push_back(0);  // deflate
  header.push_back(0);  // adaptive filtering
  header.push_back(0);  // no interlace
  // The header chunk must come first and IEND last.
  putChunk(png, "IHDR", header);
  putChunk(png, "IDAT", idat);
  putChunk(png, "IEND", {});
  return png;
}

} // namespace assetgen
