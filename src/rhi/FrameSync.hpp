#pragma once
// Fences and semaphores of the frame slots, and a render-finished semaphore
// per swapchain image. The slot count is fixed for the program's life (the
// per-frame resources of every owner are sized by it); the per-image
// semaphores follow the swapchain when it is rebuilt.

#include <memory>
#include <vector>

#include "rhi/Device.hpp"
#include "rhi/Frame.hpp"

namespace ovra::rhi {

class FrameSync {
public:
  FrameSync(std::shared_ptr<Device> device, uint32_t count, uint32_t imageCount);
  ~FrameSync();
  FrameSync(const FrameSync&) = delete;
  FrameSync& operator=(const FrameSync&) = delete;

  /// The current slot (no command buffer yet, image index 0).
  Frame current() const;
  /// The render-finished semaphore that goes with a swapchain image. The
  /// presentation engine holds it until that image is acquired again, so it
  /// is chosen by image rather than by frame slot.
  vk::Semaphore renderFinishedFor(uint32_t imageIndex) const { return mRenderFinished.at(imageIndex); }
  void advance() { mCurrent = (mCurrent + 1) % mCount; }
  uint32_t getCount() const { return mCount; }

private:
  std::shared_ptr<Device> mDevice;
  uint32_t mCount;
  uint32_t mCurrent = 0;
  std::vector<vk::Fence> mFences;
  std::vector<vk::Semaphore> mImageAvailable;
  std::vector<vk::Semaphore> mRenderFinished;
};

} // namespace ovra::rhi
