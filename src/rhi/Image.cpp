/*
 * Creates 2D images with their memory and view, releases them, and builds the barriers that move
 * them between layouts. There are two ways to track state. transition() starts from the state the
 * image remembers and updates it, while barrier() and generateMipmaps() rely on states given by
 * the caller and leave the remembered one alone. After generateMipmaps() the caller therefore has
 * to know the resulting state itself, since getState() does not reflect it.
 */
#include "rhi/Image.hpp"

#include <algorithm>
#include <bit>

#include <fmt/format.h>
#include <vulkan/vk_enum_string_helper.h>

#include "base/Log.hpp"

namespace ovra::rhi {

namespace {
// No layout, access or stage: as a source it waits for nothing and lets the old contents be
// discarded, which suits levels about to be overwritten completely.
constexpr ImageState kUndefinedState{};
constexpr ImageState kBlitSourceState{vk::ImageLayout::eTransferSrcOptimal, vk::AccessFlagBits2::eTransferRead,
                                      vk::PipelineStageFlagBits2::eBlit};
constexpr ImageState kBlitTargetState{vk::ImageLayout::eTransferDstOptimal, vk::AccessFlagBits2::eTransferWrite,
                                      vk::PipelineStageFlagBits2::eBlit};
constexpr ImageState kShaderReadWriteState{vk::ImageLayout::eShaderReadOnlyOptimal,
                                           vk::AccessFlagBits2::eShaderRead | vk::AccessFlagBits2::eShaderWrite,
                                           vk::PipelineStageFlagBits2::eAllGraphics};

// Blit regions are boxes between two corners with the far one exclusive, so a 2D image needs depth
// 1; a z of 0 would make the box empty.
vk::Offset3D farCorner(vk::Extent2D extent) {
  return {static_cast<int32_t>(extent.width), static_cast<int32_t>(extent.height), 1};
}
} // namespace

// A format that is not listed counts as colour. A further depth or stencil format must be added
// here, or its view and barriers would name the wrong aspect.
vk::ImageAspectFlags aspectOf(vk::Format format) {
  switch (format) {
  case vk::Format::eD16Unorm:
  case vk::Format::eX8D24UnormPack32:
  case vk::Format::eD32Sfloat: return vk::ImageAspectFlagBits::eDepth;
  case vk::Format::eD16UnormS8Uint:
  case vk::Format::eD24UnormS8Uint:
  case vk::Format::eD32SfloatS8Uint: return vk::ImageAspectFlagBits::eDepth | vk::ImageAspectFlagBits::eStencil;
  case vk::Format::eS8Uint: return vk::ImageAspectFlagBits::eStencil;
  default: return vk::ImageAspectFlagBits::eColor;
  }
}

uint32_t mipLevelCount(uint32_t width, uint32_t height, bool mipmaps) {
  const uint32_t largest = std::max(width, height);
  if (!mipmaps || largest == 0) {
    return 1;
  }
  // For 800x600 the larger side is 800, whose bit width is 10: the widths run 800, 400, 200, 100,
  // 50, 25, 12, 6, 3, 1. Zero is handled above because its bit width would give no levels at all.
  return static_cast<uint32_t>(std::bit_width(largest)); // floor(log2) + 1
}

// The shorter side reaches zero first and is held at 1: level 5 of 1024x4 is 32x1. The level must
// be below 32, the width of the shifted type.
vk::Extent2D mipExtent(vk::Extent2D extent, uint32_t level) {
  return {std::max(1u, extent.width >> level), std::max(1u, extent.height >> level)};
}

// A null device ends in fatal(), while a zero size or a failed Vulkan call comes back as an error
// string. The shared pointer owns the image from the start, so on an early return the destructor
// releases whatever had been made by then.
std::expected<std::shared_ptr<Image>, std::string> Image::create(const ImageCreateInfo& info) {
  if (!info.device) {
    fatal("Failed to create Image: Device is null");
  }
  if (info.width == 0 || info.height == 0) {
    return std::unexpected(fmt::format("Failed to create Image: Invalid size {}x{}", info.width, info.height));
  }

  std::shared_ptr<Image> image(new Image());
  image->mFormat = info.format;
  image->mExtent = vk::Extent2D{info.width, info.height};
  image->mAspect = aspectOf(info.format);
  image->mMipLevels = mipLevelCount(info.width, info.height, info.mipmaps);
  image->mSamples = info.samples;
  image->mSubresourceRange = vk::ImageSubresourceRange{
      .aspectMask = image->mAspect, .baseMipLevel = 0, .levelCount = image->mMipLevels, .baseArrayLayer = 0,
      .layerCount = 1};
  image->mSubresourceLayers =
      vk::ImageSubresourceLayers{.aspectMask = image->mAspect, .mipLevel = 0, .baseArrayLayer = 0, .layerCount = 1};
  image->mName = info.name;
  // Set before any handle exists, because the destructor reaches the device through it.
  image->mDevice = info.device;

  VkImageCreateInfo imageInfo{};
  imageInfo.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
  imageInfo.imageType = VK_IMAGE_TYPE_2D;
  imageInfo.format = static_cast<VkFormat>(info.format);
  imageInfo.extent = VkExtent3D{info.width, info.height, 1};
  imageInfo.mipLevels = image->mMipLevels;
  imageInfo.arrayLayers = 1;
  imageInfo.samples = static_cast<VkSampleCountFlagBits>(info.samples);
  imageInfo.tiling = VK_IMAGE_TILING_OPTIMAL;
  imageInfo.usage = static_cast<VkImageUsageFlags>(info.usage | kAddedUsage);
  imageInfo.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  // Matches the default mState, so the first transition() names the true old layout.
  imageInfo.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;

  VmaAllocationCreateInfo allocationInfo{};
  allocationInfo.usage = VMA_MEMORY_USAGE_AUTO;

  // The allocator writes a plain C handle, which is copied to mHandle only on success. After a
  // failure mHandle stays null and the destructor skips it.
  VkImage handle = VK_NULL_HANDLE;
  const VkResult result = vmaCreateImage(info.device->getAllocator(), &imageInfo, &allocationInfo, &handle,
                                         &image->mAllocation, &image->mAllocationInfo);
  if (result != VK_SUCCESS) {
    return std::unexpected(std::string(string_VkResult(result)));
  }
  image->mHandle = handle;
  info.device->setObjectName(ObjectNameInfo<vk::Image>{image->mName, image->mHandle});

  vk::ImageViewCreateInfo viewInfo{};
  viewInfo.image = image->mHandle;
  viewInfo.viewType = vk::ImageViewType::e2D;
  viewInfo.format = info.format;
  viewInfo.subresourceRange = image->mSubresourceRange;
  try {
    image->mView = info.device->getHandle().createImageView(viewInfo);
  } catch (const vk::SystemError& error) {
    return std::unexpected(std::string(error.what()));
  }
  const std::string viewName = fmt::format("{}-View", image->mName);
  info.device->setObjectName(ObjectNameInfo<vk::ImageView>{viewName, image->mView});
  return image;
}

Image::~Image() {
  // The view goes before the image it refers to. Either may be null when creation stopped early.
  if (mView) {
    mDevice->getHandle().destroyImageView(mView);
  }
  if (mHandle) {
    vmaDestroyImage(mDevice->getAllocator(), mHandle, mAllocation);
  }
}

vk::ImageMemoryBarrier2 Image::barrier(const ImageState& from, const ImageState& to, uint32_t baseLevel,
                                       uint32_t levelCount) const {
  vk::ImageMemoryBarrier2 result{};
  result.srcStageMask = from.stage;
  result.srcAccessMask = from.access;
  result.dstStageMask = to.stage;
  result.dstAccessMask = to.access;
  result.oldLayout = from.layout;
  result.newLayout = to.layout;
  // Equal family indices mean that no queue ownership is transferred.
  result.srcQueueFamilyIndex = 0;
  result.dstQueueFamilyIndex = 0;
  result.image = mHandle;
  // The remaining-levels marker is turned into a real count: with 5 levels and a base of 2 it
  // becomes 3. The base level must be below mMipLevels.
  result.subresourceRange = vk::ImageSubresourceRange{
      .aspectMask = mAspect,
      .baseMipLevel = baseLevel,
      .levelCount = levelCount == VK_REMAINING_MIP_LEVELS ? mMipLevels - baseLevel : levelCount,
      .baseArrayLayer = 0,
      .layerCount = 1};
  return result;
}

vk::ImageMemoryBarrier2 Image::transition(const ImageState& to) {
  // Built before mState is replaced, as it needs the old state. The new one is remembered at once,
  // not when the GPU gets there, so barriers must be recorded and submitted in the order of these
  // calls.
  const vk::ImageMemoryBarrier2 result = barrier(mState, to);
  mState = to;
  return result;
}

// Level i is blitted from level i - 1, which by then holds its final
// contents and sits in TRANSFER_SRC; each level moves to TRANSFER_SRC right
// after it was written, so at the end all levels share one layout and a
// single barrier hands the whole chain to its readers.
void Image::generateMipmaps(const vk::CommandBuffer& cmd, std::optional<ImageState> from,
                            std::optional<ImageState> to) const {
  // Without `from` the old layout is undefined and level 0 may lose its pixels, so a caller that
  // has just uploaded them must pass the state the upload left.
  recordBarrier(cmd, barrier(from.value_or(kUndefinedState), kBlitSourceState, 0, 1));
  for (uint32_t level = 1; level < mMipLevels; ++level) {
    // The blit overwrites the whole level, so its earlier contents need not be kept.
    recordBarrier(cmd, barrier(kUndefinedState, kBlitTargetState, level, 1));

    vk::ImageBlit2 region{};
    region.srcSubresource = vk::ImageSubresourceLayers{
        .aspectMask = mAspect, .mipLevel = level - 1, .baseArrayLayer = 0, .layerCount = 1};
    // The near corners stay at their default of zero. For a 5-texel-wide image, level 1 is blitted
    // from width 5 to width 2.
    region.srcOffsets[1] = farCorner(mipExtent(mExtent, level - 1));
    region.dstSubresource =
        vk::ImageSubresourceLayers{.aspectMask = mAspect, .mipLevel = level, .baseArrayLayer = 0, .layerCount = 1};
    region.dstOffsets[1] = farCorner(mipExtent(mExtent, level));
    vk::BlitImageInfo2 blit{};
    blit.srcImage = mHandle;
    blit.srcImageLayout = vk::ImageLayout::eTransferSrcOptimal;
    blit.dstImage = mHandle;
    blit.dstImageLayout = vk::ImageLayout::eTransferDstOptimal;
    blit.regionCount = 1;
    blit.pRegions = &region;
    // Nearest filtering picks a single source texel instead of averaging. Vulkan also requires it
    // when blitting depth or stencil formats.
    blit.filter = vk::Filter::eNearest;
    cmd.blitImage2(blit);

    // Makes this level's write visible before the next round reads from it.
    recordBarrier(cmd, barrier(kBlitTargetState, kBlitSourceState, level, 1));
  }
  recordBarrier(cmd, barrier(kBlitSourceState, to.value_or(kShaderReadWriteState)));
}

void recordBarrier(const vk::CommandBuffer& cmd, const vk::ImageMemoryBarrier2& barrier) {
  vk::DependencyInfo dependency{};
  dependency.imageMemoryBarrierCount = 1;
  dependency.pImageMemoryBarriers = &barrier;
  cmd.pipelineBarrier2(dependency);
}

} // namespace ovra::rhi
