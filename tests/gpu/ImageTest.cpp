/*
 * Checks images, texture uploads and samplers by creating them on the device and, for uploads,
 * comparing texels read back with those put in. Small pictures are written as PNG files to a
 * temporary folder, loaded, uploaded, and read back one mip level at a time. The read must name
 * the state the upload left the image in. The stb writer's implementation is compiled in here, and
 * only one source file of a program may do that.
 */
#include <array>
#include <cstring>

#include "rhi/Sampler.hpp"
#include "rhi/Upload.hpp"
#include "support/GpuTest.hpp"
#include "support/Png16.hpp"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace ovra::rhi {
namespace {

using Rgba = std::array<uint8_t, 4>;

// GoogleTest makes a new fixture for each test, so each has a temporary folder of its own and the
// picture names can't collide.
class ImageTest : public test::GpuTest {
protected:
  // A 4 x 4 picture of four 2 x 2 quadrants, one colour each.
  static constexpr std::array<Rgba, 4> kQuadrants = {
      Rgba{255, 0, 0, 255}, Rgba{0, 255, 0, 255}, Rgba{0, 0, 255, 255}, Rgba{255, 255, 0, 128}};

  // Writes the quadrant picture as an RGBA PNG into the fixture's folder and returns its path, for
  // the upload tests to load.
  std::filesystem::path writeQuadrants(std::string_view name) const {
    std::array<Rgba, 16> pixels{};
    for (uint32_t y = 0; y < 4; ++y) {
      for (uint32_t x = 0; x < 4; ++x) {
        // Integer division picks the quadrant: (3, 1) gives 0 * 2 + 1 = 1, green, and (0, 2) gives
        // 1 * 2 + 0 = 2, blue. The expected texels further down use the same formula.
        pixels[y * 4 + x] = kQuadrants[(y / 2) * 2 + x / 2];
      }
    }
    const auto path = mDir.path() / name;
    // The last argument is the row stride in bytes, 4 pixels of 4 bytes; the writer returns 0 on
    // failure.
    EXPECT_NE(stbi_write_png(path.c_str(), 4, 4, 4, pixels.data(), 16), 0);
    return path;
  }

  static std::shared_ptr<Image> createImage(const ImageCreateInfo& info) {
    auto image = Image::create(info);
    EXPECT_TRUE(image.has_value()) << image.error();
    return *image;
  }

  test::TempDir mDir;
};

TEST_F(ImageTest, ImagesCarryTheirMipChainAndTransferUsage) {
  const auto texture = createImage({.width = 256, .height = 64, .usage = vk::ImageUsageFlagBits::eSampled,
                                    .format = vk::Format::eR8G8B8A8Unorm, .mipmaps = true, .name = "Test-Texture",
                                    .device = device()});
  // The longer side sets the count: 256 halves down to 1 in eight steps, which makes nine levels.
  // The height reaches 1 at level 6 and stays there.
  EXPECT_EQ(texture->getMipLevels(), 9u);
  EXPECT_EQ(texture->getSubresourceRange().levelCount, 9u);
  EXPECT_EQ(texture->getAspect(), vk::ImageAspectFlags(vk::ImageAspectFlagBits::eColor));
  EXPECT_TRUE(texture->getImageView());
  // Sampled only, yet blits within it are valid: the transfer bits were added.
  context().submitImmediate([&](const vk::CommandBuffer& cmd) { texture->generateMipmaps(cmd); });

  // A single pixel has no smaller level, so asking for mipmaps still gives one, and generating
  // them must cope with having nothing to blit.
  const auto single = createImage({.width = 1, .height = 1, .usage = vk::ImageUsageFlagBits::eSampled,
                                   .format = vk::Format::eR8G8B8A8Unorm, .mipmaps = true, .name = "Test-Pixel",
                                   .device = device()});
  EXPECT_EQ(single->getMipLevels(), 1u);
  context().submitImmediate([&](const vk::CommandBuffer& cmd) { single->generateMipmaps(cmd); });
}

TEST_F(ImageTest, DepthImagesViewOnlyTheirDepth) {
  const auto depth = createImage({.width = 64, .height = 32,
                                  .usage = vk::ImageUsageFlagBits::eDepthStencilAttachment |
                                           vk::ImageUsageFlagBits::eSampled,
                                  .format = vk::Format::eD32Sfloat, .name = "Test-DepthBuffer", .device = device()});
  // The format has no stencil part, so the view, the barriers and the copies must name the depth
  // aspect alone.
  EXPECT_EQ(depth->getAspect(), vk::ImageAspectFlags(vk::ImageAspectFlagBits::eDepth));
  EXPECT_EQ(depth->getSubresourceRange().aspectMask, vk::ImageAspectFlags(vk::ImageAspectFlagBits::eDepth));
  EXPECT_EQ(depth->getSubresourceLayers().aspectMask, vk::ImageAspectFlags(vk::ImageAspectFlagBits::eDepth));
  // Mipmaps were not asked for, so the 64 x 32 size does not lead to a chain.
  EXPECT_EQ(depth->getMipLevels(), 1u);
  EXPECT_EQ(depth->getName(), "Test-DepthBuffer");
}

TEST_F(ImageTest, EmptyImagesAreRefused) {
  const auto image = Image::create({.width = 0, .height = 16, .usage = vk::ImageUsageFlagBits::eSampled,
                                    .format = vk::Format::eR8G8B8A8Unorm, .name = "Test-Empty", .device = device()});
  ASSERT_FALSE(image.has_value());
  // The size in the message is width by height, 0 by 16, not a hexadecimal number.
  EXPECT_EQ(image.error(), "Failed to create Image: Invalid size 0x16");
}

// Level 1 of the 4 x 4 quadrant picture is 2 x 2 with one texel per quadrant:
// the blit must read the whole of level 0 and write the whole of level 1.
TEST_F(ImageTest, UploadedTextureBuildsItsMipChain) {
  auto file = TextureFile::load(writeQuadrants("quadrants.png"), 4);
  const auto texture =
      uploadTexture(context(), std::move(file),
                    {.format = vk::Format::eR8G8B8A8Unorm, .mipmaps = true, .name = "Test-Quadrants"});
  // The sides 4, 2 and 1 make three levels.
  ASSERT_EQ(texture->getMipLevels(), 3u);
  EXPECT_EQ(texture->getName(), "Test-Quadrants");

  const auto level0 = readImage(*texture, kFragmentShaderReadState, 0, 4);
  for (uint32_t y = 0; y < 4; ++y) {
    for (uint32_t x = 0; x < 4; ++x) {
      // The bytes are tightly packed, four per texel: texel (3, 2) starts at (2 * 4 + 3) * 4 = 44.
      const Rgba texel{level0[(y * 4 + x) * 4], level0[(y * 4 + x) * 4 + 1], level0[(y * 4 + x) * 4 + 2],
                       level0[(y * 4 + x) * 4 + 3]};
      EXPECT_EQ(texel, kQuadrants[(y / 2) * 2 + x / 2]) << x << "," << y;
    }
  }
  // Each texel here covers a 2 x 2 block of one colour, so averaging returns that colour exactly
  // and no tolerance is needed. A blit with wrong offsets would mix quadrants or miss some.
  const auto level1 = readImage(*texture, kFragmentShaderReadState, 1, 4);
  for (uint32_t i = 0; i < 4; ++i) {
    const Rgba texel{level1[i * 4], level1[i * 4 + 1], level1[i * 4 + 2], level1[i * 4 + 3]};
    EXPECT_EQ(texel, kQuadrants[i]) << "texel " << i;
  }
}

TEST_F(ImageTest, TextureWithoutMipsIsOneLevelInItsFinalState) {
  const auto texture = uploadTexture(context(), TextureFile::load(writeQuadrants("atlas.png"), 4),
                                     {.format = vk::Format::eR8G8B8A8Srgb, .mipmaps = false, .name = "Test-Atlas"});
  EXPECT_EQ(texture->getMipLevels(), 1u);
  const auto pixels = readImage(*texture, kFragmentShaderReadState, 0, 4);
  // Byte 60 starts texel 15, the bottom right one, which lies in the last quadrant. The sRGB
  // format affects how shaders read the texels, not the stored bytes, so they still equal the
  // picture's.
  EXPECT_EQ((Rgba{pixels[60], pixels[61], pixels[62], pixels[63]}), kQuadrants[3]);
}

TEST_F(ImageTest, SixteenBitHeightmapUploadsUnchanged) {
  std::array<uint16_t, 8 * 4> heights{};
  for (size_t i = 0; i < heights.size(); ++i) {
    // The values run from 1 to 31 * 2000 + 1 = 62001, which fits 16 bits. Most need both bytes, so
    // a loss of precision to 8 bits or a swap of the bytes would show.
    heights[i] = static_cast<uint16_t>(i * 2000 + 1);
  }
  auto file = TextureFile::load16(mDir.write("heightmap.png", test::encodeGray16Png(8, 4, heights)), 1);
  // Heights are read in the tessellation evaluation stage as well as the fragment stage, so this
  // state replaces the upload's default; the read below has to start from the same one.
  const ImageState heightmapState{vk::ImageLayout::eShaderReadOnlyOptimal, vk::AccessFlagBits2::eShaderRead,
                                  vk::PipelineStageFlagBits2::eTessellationEvaluationShader |
                                      vk::PipelineStageFlagBits2::eFragmentShader};
  const auto texture = uploadTexture(context(), std::move(file),
                                     {.format = vk::Format::eR16Unorm, .mipmaps = true, .name = "Test-Heightmap",
                                      .finalState = heightmapState});
  EXPECT_EQ(texture->getMipLevels(), 4u);
  // Two bytes per texel, so level 0 comes back as 8 * 4 * 2 = 64 bytes, the size of the array they
  // are copied into.
  const auto bytes = readImage(*texture, heightmapState, 0, 2);
  std::array<uint16_t, 8 * 4> read{};
  std::memcpy(read.data(), bytes.data(), sizeof(read));
  EXPECT_EQ(read, heights);
}

TEST_F(ImageTest, SamplersOfEveryKindCanBeMade) {
  // Fields left out take the defaults of the create info. The last kind compares depths: outside
  // the image it reads the white border, 1.0, and a reference up to 1.0 passes less-or-equal
  // there.
  const SamplerCreateInfo kinds[] = {
      {.maxLod = 9.0f, .device = device()},
      {.addressMode = vk::SamplerAddressMode::eClampToEdge, .maxLod = 9.0f,
       .borderColor = vk::BorderColor::eFloatOpaqueWhite, .device = device()},
      {.filter = vk::Filter::eNearest, .mipmapMode = vk::SamplerMipmapMode::eNearest,
       .addressMode = vk::SamplerAddressMode::eClampToEdge, .device = device()},
      {.mipmapMode = vk::SamplerMipmapMode::eNearest, .addressMode = vk::SamplerAddressMode::eClampToBorder,
       .compareOp = vk::CompareOp::eLessOrEqual, .borderColor = vk::BorderColor::eFloatOpaqueWhite,
       .device = device()},
  };
  for (const SamplerCreateInfo& info : kinds) {
    const auto sampler = Sampler::create(info);
    // ASSERT ends the test at the first kind that fails, since the next line dereferences the
    // result.
    ASSERT_TRUE(sampler.has_value()) << sampler.error();
    EXPECT_TRUE((*sampler)->getHandle());
  }
}

} // namespace
} // namespace ovra::rhi
