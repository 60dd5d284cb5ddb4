/*
 * Decodes image files into owned pixel memory through stb_image, whose implementation is compiled
 * here. One function does the decoding and yields either a filled TextureFile or an error message;
 * the two loading forms fix the channel depth and pass such a message to fatal.
 */
#include "image/TextureFile.hpp"

#include <fmt/format.h>

#include "base/Log.hpp"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace ovra {

void TextureFile::PixelsDeleter::operator()(void* pixels) const { stbi_image_free(pixels); }

std::expected<TextureFile, std::string> TextureFile::read(const std::filesystem::path& path, int desiredChannels,
                                                          int bitsPerChannel) {
  if (!std::filesystem::exists(path)) {
    return std::unexpected(fmt::format("The specified file {} does not exist.", path.string()));
  }
  TextureFile file;
  const std::string narrow = path.string();
  // Any depth other than 16 takes the 8-bit decoder, and the depth stored below follows the same
  // rule, so byteSize agrees with the memory.
  if (bitsPerChannel == 16) {
    file.pixels.reset(stbi_load_16(narrow.c_str(), &file.width, &file.height, &file.channels, desiredChannels));
  } else {
    file.pixels.reset(stbi_load(narrow.c_str(), &file.width, &file.height, &file.channels, desiredChannels));
  }
  // Some formats (BMP) decode a header of zero width into an empty image;
  // nothing downstream has a use for one without pixels.
  if (!file.pixels || file.width <= 0 || file.height <= 0) {
    return std::unexpected(fmt::format("Failed to load texture file: {}", narrow));
  }
  // An RGB file read with desiredChannels 4 keeps channels 3 but gets pixelChannels 4; with 0 both
  // are 3.
  file.pixelChannels = desiredChannels == 0 ? file.channels : desiredChannels;
  file.bitsPerChannel = bitsPerChannel == 16 ? 16 : 8;
  file.name = path.stem().string();
  return file;
}

TextureFile TextureFile::load(const std::filesystem::path& path, int desiredChannels) {
  auto file = read(path, desiredChannels, 8);
  if (!file) {
    // This relies on fatal not returning, since the result is dereferenced next.
    fatal("{}", file.error());
  }
  return std::move(*file);
}

TextureFile TextureFile::load16(const std::filesystem::path& path, int desiredChannels) {
  auto file = read(path, desiredChannels, 16);
  if (!file) {
    fatal("{}", file.error());
  }
  return std::move(*file);
}

} // namespace ovra
