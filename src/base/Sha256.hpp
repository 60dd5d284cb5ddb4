#pragma once
// SHA-256 (FIPS 180-4), fed in pieces: the shader cache names its entries by
// the digest of everything a compile reads, so a stale entry cannot be taken
// for a fresh one.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ovra {

class Sha256 {
public:
  using Digest = std::array<std::uint8_t, 32>;

  Sha256();
  void update(std::string_view bytes);
  /// The digest of everything fed so far; the object is spent afterwards.
  Digest finish();

  /// The digest of `bytes` in one call.
  static Digest of(std::string_view bytes);

private:
  void compress(const std::uint8_t* block);

  std::array<std::uint32_t, 8> mState;
  std::array<std::uint8_t, 64> mBlock{};
  std::size_t mBlockUsed = 0;
  std::uint64_t mLength = 0;
};

/// Lower-case hexadecimal of a run of bytes.
std::string toHex(const std::uint8_t* bytes, std::size_t count);

} // namespace ovra
