#pragma once
// PNG encoding to memory: 8-bit images through stb_image_write, 16-bit grey
// (which stb_image_write cannot write) with its deflate and our own chunks.

#include "Image.hpp"

#include <cstdint>
#include <vector>

namespace assetgen {

std::vector<std::uint8_t> encodePng(const Image8& image);
std::vector<std::uint8_t> encodePng(const Image16& image);

} // namespace assetgen
