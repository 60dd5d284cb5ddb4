#pragma once
// The layout an image is in and the accesses that last touched it, from which
// the next barrier is built; and the states the passes ask for.

#include "rhi/Vulkan.hpp"

namespace ovra::rhi {

struct ImageState {
  vk::ImageLayout layout = vk::ImageLayout::eUndefined;
  vk::AccessFlags2 access{};
  vk::PipelineStageFlags2 stage{};
};

/// The state every pass that draws into the swapchain image asks for.
inline constexpr ImageState kColorAttachmentState{
    vk::ImageLayout::eColorAttachmentOptimal,
    vk::AccessFlagBits2::eColorAttachmentRead | vk::AccessFlagBits2::eColorAttachmentWrite,
    vk::PipelineStageFlagBits2::eColorAttachmentOutput};
inline constexpr ImageState kPresentState{vk::ImageLayout::ePresentSrcKHR, {}, {}};

/// A depth buffer being drawn into: tested and written.
inline constexpr ImageState kDepthAttachmentState{
    vk::ImageLayout::eDepthAttachmentOptimal,
    vk::AccessFlagBits2::eDepthStencilAttachmentRead | vk::AccessFlagBits2::eDepthStencilAttachmentWrite,
    vk::PipelineStageFlagBits2::eEarlyFragmentTests | vk::PipelineStageFlagBits2::eLateFragmentTests};

/// A depth buffer read by fragment shaders (the outline pass, the shadow lookup).
inline constexpr ImageState kDepthReadState{vk::ImageLayout::eDepthReadOnlyOptimal, vk::AccessFlagBits2::eShaderRead,
                                            vk::PipelineStageFlagBits2::eFragmentShader};

} // namespace ovra::rhi
