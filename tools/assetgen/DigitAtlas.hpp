#pragma once
// The race timer's font: one row of twelve 9 x 12 pixel cells for '0' to '9',
// ':' and '/', white pixel glyphs with a soft drop shadow on a transparent
// background.

#include "Image.hpp"

namespace assetgen {

inline constexpr int kGlyphCellWidth = 9;
inline constexpr int kGlyphCellHeight = 12;
inline constexpr int kGlyphCount = 12;

Image8 paintDigitAtlas();

} // namespace assetgen
