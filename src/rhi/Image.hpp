#pragma once
// A single-layer 2D GPU image with one view over all its mip levels: textures,
// depth buffers and the shadow map. It remembers the state the last
// transition left it in, so a pass asks only for the state it needs.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "rhi/Device.hpp"
#include "rhi/ImageState.hpp"

namespace ovra::rhi {

struct ImageCreateInfo {
  uint32_t width = 0;
  uint32_t height = 0;
  vk::ImageUsageFlags usage{};
  vk::Format format = vk::Format::eUndefined;
  bool mipmaps = false;
  vk::SampleCountFlagBits samples = vk::SampleCountFlagBits::e1;
  std::string_view name{};
  std::shared_ptr<Device> device{};
};

/// The aspect an image of `format` has: depth, stencil, both, or colour.
vk::ImageAspectFlags aspectOf(vk::Format format);
/// 1, or floor(log2(max(width, height))) + 1 for a full chain.
uint32_t mipLevelCount(uint32_t width, uint32_t height, bool mipmaps);
/// Size of mip `level` of an image whose level 0 is `extent`; no side below 1.
vk::Extent2D mipExtent(vk::Extent2D extent, uint32_t level);

class Image {
public:
  /// Every image can be a copy and blit source and destination.
  static constexpr vk::ImageUsageFlags kAddedUsage =
      vk::ImageUsageFlagBits::eTransferSrc | vk::ImageUsageFlagBits::eTransferDst;

  static std::expected<std::shared_ptr<Image>, std::string> create(const ImageCreateInfo& info);
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  /// Records the mip chain, each level blitted from the one before, then one
  /// barrier taking all levels to `to` (default: readable and writable by
  /// every graphics shader). `from` is the state level 0 is in (default:
  /// undefined). With one level only the two barriers are recorded, so this
  /// also finishes a single-level upload.
  void generateMipmaps(const vk::CommandBuffer& cmd, std::optional<ImageState> from = std::nullopt,
                       std::optional<ImageState> to = std::nullopt) const;

  /// A barrier moving the given levels (default: all) from `from` to `to`.
  vk::ImageMemoryBarrier2 barrier(const ImageState& from, const ImageState& to, uint32_t baseLevel = 0,
                                  uint32_t levelCount = VK_REMAINING_MIP_LEVELS) const;

  /// A barrier of the whole image from the state it was last moved to (at
  /// first undefined: the contents are not kept) to `to`, which the image
  /// then remembers. Record it before anything else touches the image.
  vk::ImageMemoryBarrier2 transition(const ImageState& to);
  const ImageState& getState() const { return mState; }

  vk::Image getHandle() const { return mHandle; }
  vk::ImageView getImageView() const { return mView; }
  uint32_t getMipLevels() const { return mMipLevels; }
  vk::Format getFormat() const { return mFormat; }
  vk::Extent2D getExtent() const { return mExtent; }
  vk::ImageAspectFlags getAspect() const { return mAspect; }
  const vk::ImageSubresourceRange& getSubresourceRange() const { return mSubresourceRange; }
  const vk::ImageSubresourceLayers& getSubresourceLayers() const { return mSubresourceLayers; }
  const std::string& getName() const { return mName; }

private:
  Image() = default;

  vk::Format mFormat = vk::Format::eUndefined;
  vk::Extent2D mExtent{};
  vk::ImageAspectFlags mAspect{};
  uint32_t mMipLevels = 1;
  vk::SampleCountFlagBits mSamples = vk::SampleCountFlagBits::e1;
  vk::ImageSubresourceRange mSubresourceRange{};
  vk::ImageSubresourceLayers mSubresourceLayers{};
  std::string mName;
  vk::Image mHandle;
  vk::ImageView mView;
  VmaAllocation mAllocation = nullptr;
  VmaAllocationInfo mAllocationInfo{};
  std::shared_ptr<Device> mDevice;
  ImageState mState{};
};

/// Records one vkCmdPipelineBarrier2 holding just this image barrier.
void recordBarrier(const vk::CommandBuffer& cmd, const vk::ImageMemoryBarrier2& barrier);

} // namespace ovra::rhi
