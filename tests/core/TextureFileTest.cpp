/*
 * Writes small image files into a temporary directory and checks the pixels, sizes and errors that
 * TextureFile makes of them. load and load16 end the process with code 1 on a file they cannot
 * use, so those cases run as death tests in a child process. read hands the same kind of failure
 * back as a value and is called directly.
 */
#include <array>
#include <cstring>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "image/TextureFile.hpp"
#include "support/Png16.hpp"
#include "support/StderrLog.hpp"
#include "support/TempDir.hpp"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace ovra {
namespace {

class TextureFileTest : public ::testing::Test {
protected:
  // EXPECT_EXIT matches its pattern against the child's stderr, so the log has to go there for the
  // messages to be found.
  static void SetUpTestSuite() { test::logToStderr(); }
  test::TempDir mDir;
};

TEST_F(TextureFileTest, RgbFileDeliversRgbaAndReportsItsOwnChannels) {
  constexpr int kWidth = 5, kHeight = 3;
  std::array<uint8_t, kWidth * kHeight * 3> rgb{};
  // Seven shares no factor with 256, so all 45 bytes differ even after wrapping (44 * 7 = 308
  // becomes 52). Swapped channels or shifted rows therefore cannot pass.
  for (size_t i = 0; i < rgb.size(); ++i) {
    rgb[i] = static_cast<uint8_t>(i * 7);
  }
  const auto path = mDir.path() / "bark.diffuse.png";
  ASSERT_NE(stbi_write_png(path.c_str(), kWidth, kHeight, 3, rgb.data(), kWidth * 3), 0);

  const TextureFile file = TextureFile::load(path, 4);
  EXPECT_EQ(file.width, kWidth);
  EXPECT_EQ(file.height, kHeight);
  // channels is what the file holds, pixelChannels what the caller asked for. The buffer follows
  // the latter: 5 * 3 * 4 = 60 bytes.
  EXPECT_EQ(file.channels, 3);
  EXPECT_EQ(file.pixelChannels, 4);
  EXPECT_EQ(file.byteSize(), size_t{kWidth * kHeight * 4});
  // Only the last extension is cut off, so a dot inside the name stays.
  EXPECT_EQ(file.name, "bark.diffuse");
  const auto* pixels = static_cast<const uint8_t*>(file.pixels.get());
  for (int i = 0; i < kWidth * kHeight; ++i) {
    EXPECT_EQ(pixels[i * 4 + 0], rgb[i * 3 + 0]);
    EXPECT_EQ(pixels[i * 4 + 1], rgb[i * 3 + 1]);
    EXPECT_EQ(pixels[i * 4 + 2], rgb[i * 3 + 2]);
    EXPECT_EQ(pixels[i * 4 + 3], 255);
  }
}

TEST_F(TextureFileTest, SixteenBitFileKeepsFullPrecision) {
  // Picked to expose a detour through 8 bits: keeping only the high byte would turn 1 into 0 and
  // make 65534 equal to 65535.
  const std::array<uint16_t, 6> heights = {0, 1, 257, 32768, 65534, 65535};
  const auto path = mDir.write("heightmap.png", test::encodeGray16Png(3, 2, heights));

  const TextureFile file = TextureFile::load16(path, 1);
  EXPECT_EQ(file.width, 3);
  EXPECT_EQ(file.height, 2);
  EXPECT_EQ(file.channels, 1);
  EXPECT_EQ(file.bitsPerChannel, 16);
  EXPECT_EQ(file.byteSize(), size_t{3 * 2 * 2});
  std::array<uint16_t, 6> loaded{};
  std::memcpy(loaded.data(), file.pixels.get(), sizeof(loaded));
  EXPECT_EQ(loaded, heights);
}

TEST_F(TextureFileTest, MissingAndUndecodableFilesAreFatal) {
  const auto missing = mDir.path() / "missing.png";
  EXPECT_EXIT(TextureFile::load(missing, 4), ::testing::ExitedWithCode(1),
              "The specified file .*missing\\.png does not exist\\.");
  EXPECT_EXIT(TextureFile::load16(missing, 1), ::testing::ExitedWithCode(1), "does not exist\\.");

  // A valid PNG signature followed by text: the file exists, so the failure must come from
  // decoding and give the other message.
  const auto corrupt = mDir.write("corrupt.png", "\x89PNG\r\n\x1a\nthis is not an image");
  EXPECT_EXIT(TextureFile::load(corrupt, 4), ::testing::ExitedWithCode(1),
              "Failed to load texture file: .*corrupt\\.png");
  EXPECT_EXIT(TextureFile::load16(corrupt, 1), ::testing::ExitedWithCode(1),
              "Failed to load texture file: .*corrupt\\.png");

  // A BMP header of width 0 and height 4 with no pixels: stb_image decodes it
  // into an empty image, which the heightmap once indexed past its end.
  constexpr std::array<char, 54> kZeroWidthBmp = {
      'B', 'M', 54, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 1, 0, 24};
  const auto empty = mDir.write("empty.png", std::string_view(kZeroWidthBmp.data(), kZeroWidthBmp.size()));
  EXPECT_EXIT(TextureFile::load(empty, 3), ::testing::ExitedWithCode(1), "Failed to load texture file: .*empty\\.png");
  // The empty image must also be refused here, as an error and not as a result with no pixels.
  EXPECT_FALSE(TextureFile::read(empty, 1, 16).has_value());
}

TEST_F(TextureFileTest, ReadReturnsTheMessageInsteadOfStopping) {
  const auto result = TextureFile::read(mDir.path() / "nothing.png", 4);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), fmt::format("The specified file {} does not exist.", (mDir.path() / "nothing.png").string()));
}

} // namespace
} // namespace ovra
