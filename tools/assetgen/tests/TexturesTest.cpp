/*
 * Decodes the generated textures and checks properties that drawing depends on, without comparing
 * them to reference pictures. Terrain textures must be square, opaque and free of visible seams
 * when repeated, judged against the contrast within the same picture. The digit atlas is cut into
 * cells that must hold enough ink, differ from one another and keep a clear margin. Model textures
 * need only be square with a power-of-two side.
 */
#include "DigitAtlas.hpp"
#include "TestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace assetgen::test {
namespace {

// The parameter is a path below the assets folder, so each texture is reported as a test of its
// own.
class TerrainTexture : public ::testing::TestWithParam<std::string> {};

INSTANTIATE_TEST_SUITE_P(Terrain, TerrainTexture,
                         ::testing::Values("textures/terrain_front.png", "textures/terrain_side.png",
                                           "textures/terrain_up.png"));

/// Mean absolute difference of all channels between two pixel columns
/// (vertical = false: rows).
double lineDifference(const Image8& image, int a, int b, bool columns) {
  const int n = columns ? image.height : image.width;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    const std::uint8_t* p = columns ? image.at(a, i) : image.at(i, a);
    const std::uint8_t* q = columns ? image.at(b, i) : image.at(i, b);
    for (int c = 0; c < 3; ++c) {
      sum += std::abs(static_cast<int>(p[c]) - static_cast<int>(q[c]));
    }
  }
  // Three colour channels over n pixels give a mean between 0 and 255; alpha is left out.
  return sum / (3.0 * n);
}

TEST_P(TerrainTexture, IsOpaqueRgbaAndTilesWithoutSeams) {
  const Image8 image = decodePng(assetBytes(GetParam()), 4);
  ASSERT_EQ(image.width, image.height);
  // Starts at the first alpha byte and steps over whole RGBA pixels.
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) {
    ASSERT_EQ(image.pixels[i], 255);
  }
  // Across the wrap-around edge the picture changes no more than between
  // neighbouring pixels inside it.
  for (const bool columns : {true, false}) {
    const int last = (columns ? image.width : image.height) - 1;
    double inside = 0.0;
    // Samples every seventh neighbouring pair and keeps the largest difference; with 16 columns
    // these are pairs 0-1 and 7-8.
    for (int i = 1; i < last; i += 7) {
      inside = std::max(inside, lineDifference(image, i - 1, i, columns));
    }
    // The seam may exceed the strongest sampled step by a tenth: if that is 20, up to 22 passes. A
    // uniform picture passes with 0 on both sides.
    EXPECT_LE(lineDifference(image, last, 0, columns), inside * 1.1) << (columns ? "left/right" : "top/bottom");
  }
}

TEST(DigitAtlas, HasTwelveDistinctGlyphsOnATransparentBackground) {
  const Image8 atlas = decodePng(assetBytes("textures/text.png"), 4);
  ASSERT_EQ(atlas.width, kGlyphCellWidth * kGlyphCount);
  ASSERT_EQ(atlas.height, kGlyphCellHeight);
  std::set<std::vector<std::uint8_t>> glyphs;
  for (int g = 0; g < kGlyphCount; ++g) {
    std::vector<std::uint8_t> cell;
    int ink = 0;
    for (int y = 0; y < kGlyphCellHeight; ++y) {
      for (int x = 0; x < kGlyphCellWidth; ++x) {
        const std::uint8_t* p = atlas.at(g * kGlyphCellWidth + x, y);
        // The cell's full RGBA bytes become its key in the set, so two identical glyphs collapse
        // into one entry and the final count falls short.
        cell.insert(cell.end(), p, p + 4);
        // Only fully opaque white counts as ink; blended edge pixels do not.
        const bool white = p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 255;
        ink += white ? 1 : 0;
        // The first column and row stay clear so that sampling at a cell's
        // edge never picks up the neighbouring glyph.
        if (x == 0 || y == 0) {
          EXPECT_EQ(p[3], 0) << "glyph " << g << " at " << x << ", " << y;
        }
      }
    }
    EXPECT_GE(ink, 8) << "glyph " << g;
    glyphs.insert(cell);
  }
  EXPECT_EQ(glyphs.size(), static_cast<std::size_t>(kGlyphCount));
  // Transparent pixels carry no colour, so filtering never darkens the ink.
  for (std::size_t i = 0; i < atlas.pixels.size(); i += 4) {
    if (atlas.pixels[i + 3] == 0) {
      // The OR is zero only when red, green and blue are each zero.
      EXPECT_EQ(atlas.pixels[i] | atlas.pixels[i + 1] | atlas.pixels[i + 2], 0);
    }
  }
}

TEST(ModelTextures, AreRgbaPicturesOfPowerOfTwoSize) {
  for (const char* path : {"models/vehicle/textures/luaz_transparent_baseColor.png",
                           "models/tree/textures/tree_baseColor.png"}) {
    const Image8 image = decodePng(assetBytes(path), 4);
    EXPECT_EQ(image.width, image.height) << path;
    // A power of two has a single set bit, which subtracting one clears: 256 & 255 is 0, while 300
    // & 299 is 296.
    EXPECT_EQ(image.width & (image.width - 1), 0) << path;
  }
}

} // namespace
} // namespace assetgen::test
