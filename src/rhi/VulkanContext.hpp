#pragma once
// The one way into the GPU: instance, surface, the chosen device with its
// queue and allocator, the swapchain with its frame slots, and a command pool
// for the frames and for blocking one-shot uploads.

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "rhi/Device.hpp"
#include "rhi/Extensions.hpp"
#include "rhi/Frame.hpp"
#include "rhi/FrameSync.hpp"
#include "rhi/Swapchain.hpp"
#include "wsi/IWindow.hpp"

namespace ovra::rhi {

struct VulkanContextCreateInfo {
  std::shared_ptr<wsi::IWindow> window;
  std::function<void(Extensions&)> configureDeviceExtensions;
};

/// What beginFrame does with an acquisition's result.
enum class AcquireStep {
  Draw,            ///< the image is ours
  DrawThenRebuild, ///< the image is ours; the swapchain no longer fits the surface
  Retry,           ///< out of date: rebuild and ask again
  Skip,            ///< no image this time; the loop goes on without a frame
  Fail,            ///< the device or the surface is lost, or worse
};

/// The step for `result` at the `attempt`-th acquisition (from 1) of a frame
/// that may try `maxAttempts` times.
AcquireStep acquireStep(vk::Result result, int attempt, int maxAttempts);

class VulkanContext {
public:
  static std::shared_ptr<VulkanContext> create(const VulkanContextCreateInfo& info);
  ~VulkanContext();
  VulkanContext(const VulkanContext&) = delete;
  VulkanContext& operator=(const VulkanContext&) = delete;

  std::shared_ptr<Device> getDevice() const { return mDevice; }
  vk::Instance getInstance() const { return mInstance; }
  Swapchain* getSwapchain() const { return mSwapchain.get(); }
  /// The colour format of the swapchain's images: every pipeline that draws into them uses it.
  vk::Format getColorFormat() const { return mSwapchain->getFormat(); }
  const Extensions& getExtensions() const { return mExtensions; }
  uint32_t getFrameCount() const { return mFrameSync->getCount(); }

  /// Records `record` into a one-time command buffer, submits it and returns
  /// once the queue is idle.
  void submitImmediate(const std::function<void(const vk::CommandBuffer&)>& record) const;

  /// Waits for the slot, acquires an image and begins the command buffer. An
  /// out-of-date swapchain is rebuilt at the window's size and the image
  /// asked for again; when the surface is still out of date (a window being
  /// dragged to a new size) there is no frame this time (an empty optional)
  /// and the next call rebuilds first. Any other failure is an error.
  std::expected<std::optional<Frame>, std::string> beginFrame();
  /// Submits and presents. A swapchain the surface calls out of date or
  /// suboptimal is rebuilt when the next frame begins.
  void endFrame(Frame& frame);
  /// Rebuilds the swapchain at the window's current size, with the queue idle.
  void recreateSwapchain();
  /// Asks for a rebuild when the next frame begins (the window's size changed).
  void requestSwapchainRecreation() { mSwapchainStale = true; }
  /// Counts the rebuilds, so the owners of anything sized from the swapchain
  /// notice one.
  uint64_t getSwapchainRevision() const { return mSwapchainRevision; }

private:
  VulkanContext() = default;
  void createInstance();
  std::expected<vk::PhysicalDevice, std::string> pickPhysicalDevice() const;

  std::unique_ptr<FrameSync> mFrameSync;
  bool mSwapchainStale = false;
  uint64_t mSwapchainRevision = 0;
  vk::CommandPool mCommandPool;
  std::unique_ptr<Swapchain> mSwapchain;
  std::shared_ptr<Device> mDevice;
  vk::PhysicalDevice mPhysicalDevice;
  VkPhysicalDeviceProperties2 mPhysicalDeviceProperties{};
  Extensions mExtensions;
  vk::SurfaceKHR mSurface;
  vk::Instance mInstance;
  std::shared_ptr<wsi::IWindow> mWindow;
};

} // namespace ovra::rhi
