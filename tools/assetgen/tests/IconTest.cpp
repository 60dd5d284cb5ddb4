#include "Icon.hpp"
#include "Png.hpp"
#include "TestSupport.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace assetgen::test {
namespace {

TEST(Icon, TheBuildWroteTheSameIconEveryRunMakes) {
  // The build folder's copy, the one that is installed.
  std::ifstream in(std::filesystem::current_path() / "icons" / "tarvik-dash.png", std::ios::binary);
  ASSERT_TRUE(in) << "icons/tarvik-dash.png is missing from the build folder";
  const std::vector<std::uint8_t> built((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(built, encodePng(paintIcon()));
  EXPECT_EQ(encodePng(paintIcon()), encodePng(paintIcon()));
}

TEST(Icon, IsATileWithACarOnATransparentSquare) {
  const Image8 icon = decodePng(encodePng(paintIcon()), 4);
  ASSERT_EQ(icon.width, kIconSize);
  ASSERT_EQ(icon.height, kIconSize);
  const int last = kIconSize - 1;
  for (const auto& [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}}) {
    const std::uint8_t* p = icon.at(x, y);
    EXPECT_EQ(p[3], 0) << x << ", " << y;
    // No colour in transparent pixels: a scaled icon gets no dark fringe.
    EXPECT_EQ(p[0] | p[1] | p[2], 0) << x << ", " << y;
  }
  int opaque = 0;
  int red = 0;
  for (int y = 0; y < kIconSize; ++y) {
    for (int x = 0; x < kIconSize; ++x) {
      const std::uint8_t* p = icon.at(x, y);
      opaque += p[3] == 255 ? 1 : 0;
      red += p[3] == 255 && p[0] > 180 && p[1] < 60 && p[2] < 60 ? 1 : 0;
    }
  }
  // The tile fills most of the square, and the car a good part of the tile.
  EXPECT_GT(opaque, kIconSize * kIconSize * 8 / 10);
  EXPECT_GT(red, kIconSize * kIconSize / 20);
}

} // namespace
} // namespace assetgen::test
