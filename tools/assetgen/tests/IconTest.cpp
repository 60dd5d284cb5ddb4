#include "Icon.hpp"
#include "Png.hpp"
#include "TestSupport.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace assetgen::test {
namespace {

TEST(Icon, TheBuildWroteTheSameIconsEveryRunMakes) {
  // The build folder's copies, the ones that are installed, at the sizes
  // the icon theme asks for at least.
  for (const int size : {64, 128, 256}) {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    std::ifstream in(std::filesystem::current_path() / "icons" / folder / "apps" / "tarvik-dash.png",
                     std::ios::binary);
    ASSERT_TRUE(in) << "icons/" << folder << "/apps/tarvik-dash.png is missing from the build folder";
    const std::vector<std::uint8_t> built((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(built, encodePng(paintIcon(size))) << size;
  }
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
