#pragma once
// The record every render call receives for the frame being recorded.

#include <cstdint>

#include "rhi/Vulkan.hpp"

namespace ovra::rhi {

struct Frame {
  vk::CommandBuffer commandBuffer;
  vk::Fence inFlightFence;
  vk::Semaphore imageAvailable;
  vk::Semaphore renderFinished;
  uint32_t frameIndex = 0; ///< frame slot; selects per-frame resources
  uint32_t imageIndex = 0; ///< acquired swapchain image
};

} // namespace ovra::rhi
