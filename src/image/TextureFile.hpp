#pragma once
// Pixels of an image file decoded by stb_image, tightly packed, with the
// number of channels the caller asked for.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace ovra {

struct TextureFile {
  struct PixelsDeleter {
    void operator()(void* pixels) const;
  };

  /// Decodes with 8 bits per channel (stbi_load); every failure is fatal.
  static TextureFile load(const std::filesystem::path& path, int desiredChannels);
  /// Decodes with 16 bits per channel (stbi_load_16); every failure is fatal.
  static TextureFile load16(const std::filesystem::path& path, int desiredChannels);
  /// The same as load / load16 (bitsPerChannel 8 or 16), but a failure comes
  /// back as the message the fatal form would print.
  static std::expected<TextureFile, std::string> read(const std::filesystem::path& path, int desiredChannels,
                                                      int bitsPerChannel = 8);

  std::unique_ptr<void, PixelsDeleter> pixels; ///< released with stbi_image_free
  int width = 0;
  int height = 0;
  int channels = 0;        ///< channels stored in the file, not the count delivered
  int pixelChannels = 0;   ///< channels per delivered pixel
  int bitsPerChannel = 8;  ///< 8 (stbi_load) or 16 (stbi_load_16)
  std::string name;        ///< file name without directory and extension

  /// Bytes of the delivered pixels.
  size_t byteSize() const {
    return static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(pixelChannels) *
           static_cast<size_t>(bitsPerChannel / 8);
  }
};

} // namespace ovra
