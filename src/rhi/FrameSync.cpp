/*
 * Owns the fences and semaphores that pace rendering and hands out those of the current frame
 * slot. Each slot has a fence and an image-available semaphore, while the render-finished
 * semaphores are counted by swapchain image.
 */
#include "rhi/FrameSync.hpp"

#include "base/Log.hpp"

namespace ovra::rhi {

FrameSync::FrameSync(std::shared_ptr<Device> device, uint32_t count, uint32_t imageCount)
    : mDevice(std::move(device)), mCount(count) {
  const vk::Device handle = mDevice->getHandle();
  for (uint32_t i = 0; i < mCount; ++i) {
    // Signalled, so the first wait of every slot returns at once.
    mFences.push_back(handle.createFence({.flags = vk::FenceCreateFlagBits::eSignaled}));
    mImageAvailable.push_back(handle.createSemaphore({}));
  }
  for (uint32_t i = 0; i < imageCount; ++i) {
    mRenderFinished.push_back(handle.createSemaphore({}));
  }
}

FrameSync::~FrameSync() {
  const vk::Device handle = mDevice->getHandle();
  try {
    // Vulkan forbids destroying a fence or semaphore that submitted work still uses, so the device
    // has to be idle first.
    handle.waitIdle();
  } catch (const vk::SystemError& error) {
    fatal("{}", error.what());
  }
  for (uint32_t i = 0; i < mCount; ++i) {
    handle.destroyFence(mFences[i]);
    handle.destroySemaphore(mImageAvailable[i]);
  }
  for (const vk::Semaphore semaphore : mRenderFinished) {
    handle.destroySemaphore(semaphore);
  }
}

// The command buffer and the image index keep their defaults here; only the sync objects and the
// slot number are filled in.
Frame FrameSync::current() const {
  Frame frame{};
  frame.inFlightFence = mFences[mCurrent];
  frame.imageAvailable = mImageAvailable[mCurrent];
  frame.renderFinished = mRenderFinished.at(mCurrent % mRenderFinished.size());
  frame.frameIndex = mCurrent;
  return frame;
}

} // namespace ovra::rhi
