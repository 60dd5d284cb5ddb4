/*
 * Sizes, allocates and scales up an off-screen colour and depth pair. The constructor creates both
 * images at one fixed extent, so another size takes a new object. Once the passes have drawn,
 * presentInto records a barrier and a blit into the frame's command buffer, reading the window
 * size from the swapchain at that moment. Only colour is copied.
 */
#include "scene/SceneTarget.hpp"

#include <algorithm>
#include <cmath>

#include "base/Log.hpp"
#include "rhi/Image.hpp"
#include "rhi/VulkanContext.hpp"
#include "scene/DepthImage.hpp"

namespace ovra {

namespace {
// The layouts in these two states must match the ones named in the blit.
constexpr rhi::ImageState kBlitSourceState{vk::ImageLayout::eTransferSrcOptimal, vk::AccessFlagBits2::eTransferRead,
                                           vk::PipelineStageFlagBits2::eBlit};
constexpr rhi::ImageState kBlitTargetState{vk::ImageLayout::eTransferDstOptimal, vk::AccessFlagBits2::eTransferWrite,
                                           vk::PipelineStageFlagBits2::eBlit};
} // namespace

vk::Extent2D scaledExtent(vk::Extent2D window, float scale) {
  const auto side = [scale](uint32_t length) {
    // Rounds to nearest, halves upwards: 1281 at 0.5 gives 641. A side of 1 at 0.3 rounds to 0 and
    // is raised to 1, as Vulkan rejects images with a zero side.
    return std::max(1u, static_cast<uint32_t>(std::lround(float(length) * scale)));
  };
  return {side(window.width), side(window.height)};
}

SceneTarget::SceneTarget(std::shared_ptr<rhi::VulkanContext> context, vk::Extent2D extent)
    : mContext(std::move(context)), mExtent(extent) {
  mColour = orFatal(rhi::Image::create({.width = extent.width,
                                       .height = extent.height,
                                       .usage = vk::ImageUsageFlagBits::eColorAttachment,
                                       .format = mContext->getColorFormat(),
                                       .mipmaps = false,
                                       .name = "SceneTarget-Colour",
                                       .device = mContext->getDevice()}));
  mDepth = orFatal(createDepthImage(mContext->getDevice(), extent, "SceneTarget-Depth"));
}

SceneTarget::~SceneTarget() {
  // The images go before the context reference, because they were created on its device.
  mDepth.reset();
  mColour.reset();
  mContext.reset();
}

void SceneTarget::presentInto(const rhi::Frame& frame) const {
  rhi::Swapchain* swapchain = mContext->getSwapchain();
  const vk::Extent2D window = swapchain->getExtent();
  const vk::CommandBuffer cmd = frame.commandBuffer;
  const vk::ImageMemoryBarrier2 barriers[2] = {mColour->transition(kBlitSourceState),
                                               swapchain->transitionImage(frame.imageIndex, kBlitTargetState)};
  // Must precede the blit: it makes earlier writes visible and puts both images in their transfer
  // layouts. Nothing here moves them on afterwards, so later drawing has to start from those.
  cmd.pipelineBarrier2({.imageMemoryBarrierCount = 2, .pImageMemoryBarriers = barriers});

  const auto corner = [](vk::Extent2D extent) {
    // Blit offsets are signed and the far corner is exclusive; a 2D image spans z from 0 to 1.
    return vk::Offset3D{static_cast<int32_t>(extent.width), static_cast<int32_t>(extent.height), 1};
  };
  // Each axis stretches separately: from 640x360 to 1280x720, one texel covers 2x2 pixels.
  const vk::ImageBlit2 region{.srcSubresource = mColour->getSubresourceLayers(),
                              .srcOffsets = std::array{vk::Offset3D{0, 0, 0}, corner(mExtent)},
                              .dstSubresource = {vk::ImageAspectFlagBits::eColor, 0, 0, 1},
                              .dstOffsets = std::array{vk::Offset3D{0, 0, 0}, corner(window)}};
  cmd.blitImage2({.srcImage = mColour->getHandle(),
                  .srcImageLayout = vk::ImageLayout::eTransferSrcOptimal,
                  .dstImage = swapchain->getImage(frame.imageIndex),
                  .dstImageLayout = vk::ImageLayout::eTransferDstOptimal,
                  .regionCount = 1,
                  .pRegions = &region,
                  .filter = vk::Filter::eLinear});
}

} // namespace ovra
