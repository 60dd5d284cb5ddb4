#pragma once
// The swapchain: its images and views and the state each image was last left
// in, so every pass can build its barrier from the truth.

#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "rhi/Device.hpp"
#include "rhi/ImageState.hpp"
#include "wsi/IWindow.hpp"

namespace ovra::rhi {

struct SwapchainCreateInfo {
  std::shared_ptr<Device> device;
  std::shared_ptr<wsi::IWindow> window;
  vk::SurfaceKHR surface;
  class Swapchain* oldSwapchain = nullptr;
};

/// The choices swapchain creation makes from what the surface offers; pure so
/// they can be checked without a surface.
struct SwapchainChoice {
  vk::SurfaceFormatKHR format;
  vk::PresentModeKHR presentMode;
  vk::Extent2D extent;
  uint32_t minImageCount;
};
std::expected<SwapchainChoice, std::string> chooseSwapchain(std::span<const vk::SurfaceFormatKHR> formats,
                                                            std::span<const vk::PresentModeKHR> modes,
                                                            const vk::SurfaceCapabilitiesKHR& capabilities,
                                                            vk::Extent2D windowSize);

class Swapchain {
public:
  static std::expected<std::unique_ptr<Swapchain>, std::string> create(const SwapchainCreateInfo& info);
  ~Swapchain();
  Swapchain(const Swapchain&) = delete;
  Swapchain& operator=(const Swapchain&) = delete;

  vk::SwapchainKHR getHandle() const { return mHandle; }
  uint32_t getImageCount() const { return mImageCount; }
  vk::Format getFormat() const { return mFormat; }
  vk::Extent2D getExtent() const { return mExtent; }
  vk::ImageView getImageView(uint32_t i) const { return mImageViews.at(i); }
  vk::Image getImage(uint32_t i) const { return mImages.at(i); }
  const ImageState& getImageState(uint32_t i) const { return mImageStates.at(i); }

  /// The barrier taking image `i` from its tracked state to `newState`, which
  /// becomes the tracked state.
  vk::ImageMemoryBarrier2 transitionImage(uint32_t i, const ImageState& newState);

private:
  Swapchain() = default;

  vk::Format mFormat = vk::Format::eUndefined;
  vk::Extent2D mExtent{};
  std::vector<vk::ImageView> mImageViews;
  std::vector<vk::Image> mImages;
  std::vector<ImageState> mImageStates;
  vk::SwapchainKHR mHandle;
  uint32_t mImageCount = 2;
  std::shared_ptr<wsi::IWindow> mWindow;
  std::shared_ptr<Device> mDevice;
};

} // namespace ovra::rhi
