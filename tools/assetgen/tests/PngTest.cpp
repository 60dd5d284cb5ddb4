/*
 * Encodes synthetic images in memory and decodes them with stb_image, expecting identical sizes
 * and samples, since PNG is lossless.
 */
#include "Png.hpp"
#include "TestSupport.hpp"

#include <gtest/gtest.h>

namespace assetgen::test {
namespace {

TEST(Png, SixteenBitGreyRoundTripsExactly) {
  // Extremes, byte-boundary values and a ramp, on a size whose rows are not
  // a multiple of anything convenient.
  Image16 image{37, 23, {}};
  for (int i = 0; i < image.width * image.height; ++i) {
    // The unsigned product wraps modulo 2^32 and its top 16 bits are kept, scattering values over
    // both bytes: i = 4 gives 30941.
    image.pixels.push_back(static_cast<std::uint16_t>((i * 2654435761u) >> 16));
  }
  image.pixels[0] = 0;
  image.pixels[1] = 65535;
  image.pixels[2] = 255;
  image.pixels[3] = 256;

  const std::vector<std::uint8_t> png = encodePng(image);
  ASSERT_TRUE(isSixteenBitPng(png));
  int fileChannels = 0;
  const Image16 decoded = decodePng16(png, &fileChannels);
  // decodePng16 requests one channel whatever the file holds, so only this count would reveal a
  // file written in colour.
  EXPECT_EQ(fileChannels, 1);
  EXPECT_EQ(decoded.width, image.width);
  EXPECT_EQ(decoded.height, image.height);
  EXPECT_EQ(decoded.pixels, image.pixels);
}

TEST(Png, EightBitImagesRoundTripWithTheirChannelCount) {
  for (const int channels : {1, 3, 4}) {
    Image8 image(19, 7, channels);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
      // The cast wraps modulo 256: i = 7 gives 259, stored as 3.
      image.pixels[i] = static_cast<std::uint8_t>(i * 37);
    }
    const Image8 decoded = decodePng(encodePng(image), channels);
    EXPECT_EQ(decoded.width, 19);
    EXPECT_EQ(decoded.height, 7);
    EXPECT_EQ(decoded.pixels, image.pixels) << channels << " channels";
  }
}

} // namespace
} // namespace assetgen::test
