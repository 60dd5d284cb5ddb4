/*
 * Turns rows of text into pixels: every glyph is kept as strings, and one function stamps them
 * side by side into a four-channel image that starts fully transparent. Each glyph is stamped
 * twice, first as shadow and then as ink. A glyph's index in the table is also its cell's index in
 * the image, so reordering the table moves the cells.
 */
#include "DigitAtlas.hpp"

#include <array>
#include <string_view>
#include <tuple>

namespace assetgen {
namespace {

// With one blank pixel before the glyph and one for the shadow after it, these fill the cell
// exactly: 1 + 7 + 1 = 9 wide and 1 + 10 + 1 = 12 high.
constexpr int kGlyphWidth = 7;
constexpr int kGlyphHeight = 10;
constexpr Rgba kInk{255, 255, 255, 255};
constexpr Rgba kShadow{0, 0, 0, 150};

// Each glyph as ten rows of seven pixels, '#' for ink, in cell order.
using Glyph = std::array<std::string_view, kGlyphHeight>;
// Rows are indexed without a bounds check, so each string must be seven characters long.
constexpr std::array<Glyph, kGlyphCount> kGlyphs{{
    {".#####.", "##...##", "##...##", "##..###", "##.#.##", "##.#.##", "###..##", "##...##", "##...##", ".#####."},
    {"...##..", "..###..", ".####..", "...##..", "...##..", "...##..", "...##..", "...##..", "...##..", ".######"},
    {".#####.", "##...##", ".....##", ".....##", "....##.", "...##..", "..##...", ".##....", "##.....", "#######"},
    {".#####.", "##...##", ".....##", ".....##", "..####.", ".....##", ".....##", ".....##", "##...##", ".#####."},
    {"....##.", "...###.", "..####.", ".##.##.", "##..##.", "##..##.", "#######", "....##.", "....##.", "....##."},
    {"#######", "##.....", "##.....", "######.", ".....##", ".....##", ".....##", ".....##", "##...##", ".#####."},
    {"..####.", ".##....", "##.....", "##.....", "######.", "##...##", "##...##", "##...##", "##...##", ".#####."},
    {"#######", ".....##", ".....##", "....##.", "....##.", "...##..", "...##..", "..##...", "..##...", "..##..."},
    {".#####.", "##...##", "##...##", "##...##", ".#####.", "##...##", "##...##", "##...##", "##...##", ".#####."},
    {".#####.", "##...##", "##...##", "##...##", "##...##", ".######", ".....##", ".....##", "....##.", ".####.."},
    {".......", ".......", "...##..", "...##..", ".......", ".......", "...##..", "...##..", ".......", "......."},
    {".....##", ".....##", "....##.", "....##.", "...##..", "...##..", "..##...", "..##...", ".##....", ".##...."},
}};

} // namespace

Image8 paintDigitAtlas() {
  Image8 atlas(kGlyphCellWidth * kGlyphCount, kGlyphCellHeight, 4);
  // The glyph sits one pixel in from the cell's top-left corner; its shadow
  // one pixel further right and down, so nothing touches the neighbours.
  for (int g = 0; g < kGlyphCount; ++g) {
    // For ':' (g = 10) left is 91: ink falls in columns 91 to 97 and the shadow reaches 98, the
    // last column of that cell.
    const int left = g * kGlyphCellWidth + 1;
    const int top = 1;
    // The shadow must come first, because set() replaces a pixel instead of blending, and ink has
    // to win where the two overlap.
    for (const auto& [dx, dy, colour] : {std::tuple{1, 1, kShadow}, std::tuple{0, 0, kInk}}) {
      for (int y = 0; y < kGlyphHeight; ++y) {
        for (int x = 0; x < kGlyphWidth; ++x) {
          // Other characters write nothing, which leaves the background transparent and, in the
          // ink pass, keeps the shadow already painted.
          if (kGlyphs[g][y][x] == '#') {
            atlas.set(left + x + dx, top + y + dy, colour);
          }
        }
      }
    }
  }
  return atlas;
}

} // namespace assetgen
