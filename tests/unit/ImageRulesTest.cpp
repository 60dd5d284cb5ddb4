/*
 * Pins three rules about images that need no Vulkan device: how many mip levels a size gets, how
 * large a given level is, and which aspects a format has. Each test compares a function's result
 * with values worked out by hand.
 */
#include <gtest/gtest.h>

#include "rhi/Image.hpp"

namespace ovra::rhi {
namespace {

TEST(ImageRules, MipCountIsTheLongerSidesLogPlusOne) {
  struct Case {
    uint32_t width, height;
    bool mipmaps;
    uint32_t levels;
  };
  // The count is floor(log2(longer side)) + 1: 1024 gives 11 whether it is width or height, and
  // 5x3 gives 2 + 1 = 3. With mipmaps off it is 1.
  for (const Case& c : {Case{1024, 512, true, 11}, Case{512, 1024, true, 11}, Case{256, 64, true, 9},
                        Case{1, 1, true, 1}, Case{5, 3, true, 3}, Case{1024, 512, false, 1}}) {
    EXPECT_EQ(mipLevelCount(c.width, c.height, c.mipmaps), c.levels) << c.width << "x" << c.height;
  }
}

TEST(ImageRules, MipSidesNeverDropBelowOne) {
  const vk::Extent2D base{256, 64};
  EXPECT_EQ(mipExtent(base, 0), (vk::Extent2D{256, 64}));
  // Each level halves both sides, rounding down. 64 reaches 1 at level 6, so from level 7 on the
  // height would be 0, which no Vulkan image may have.
  EXPECT_EQ(mipExtent(base, 6), (vk::Extent2D{4, 1}));
  EXPECT_EQ(mipExtent(base, 7), (vk::Extent2D{2, 1}));
  EXPECT_EQ(mipExtent(base, 8), (vk::Extent2D{1, 1}));
}

TEST(ImageRules, AspectFollowsTheFormat) {
  using Aspect = vk::ImageAspectFlagBits;
  const std::pair<vk::Format, vk::ImageAspectFlags> cases[] = {
      {vk::Format::eR8G8B8A8Unorm, Aspect::eColor},
      {vk::Format::eR16Unorm, Aspect::eColor},
      {vk::Format::eB8G8R8A8Srgb, Aspect::eColor},
      {vk::Format::eD16Unorm, Aspect::eDepth},
      {vk::Format::eX8D24UnormPack32, Aspect::eDepth},
      {vk::Format::eD32Sfloat, Aspect::eDepth},
      {vk::Format::eD16UnormS8Uint, Aspect::eDepth | Aspect::eStencil},
      {vk::Format::eD24UnormS8Uint, Aspect::eDepth | Aspect::eStencil},
      {vk::Format::eD32SfloatS8Uint, Aspect::eDepth | Aspect::eStencil},
      {vk::Format::eS8Uint, Aspect::eStencil},
  };
  for (const auto& [format, aspect] : cases) {
    EXPECT_EQ(aspectOf(format), aspect) << vk::to_string(format);
  }
}

} // namespace
} // namespace ovra::rhi
