/*
 * Negotiates a swapchain with the surface, wraps its images in colour views, and keeps one tracked
 * state per image so barriers can be built from it. The factory queries the surface, passes the
 * answers to chooseSwapchain, and fills a half-built object step by step, so the destructor can
 * clean up after a failure at any later step. After creation, image access goes by index into
 * three parallel arrays of images, views and states. transitionImage is what moves a tracked state
 * on, so it must be called in the order the GPU will run the barriers.
 */
#include "rhi/Swapchain.hpp"

#include <algorithm>

#include <spdlog/spdlog.h>

namespace ovra::rhi {

namespace {
// Two images at least; more when the surface insists (lavapipe under X11 wants
// three). Asking for fewer than minImageCount is invalid.
constexpr uint32_t kPreferredImageCount = 2;
// Images can be rendered to as attachments and also be the target of a copy, blit or clear
// command.
constexpr vk::ImageUsageFlags kImageUsage =
    vk::ImageUsageFlagBits::eColorAttachment | vk::ImageUsageFlagBits::eTransferDst;
} // namespace

// Empty lists are refused first, because the fallbacks below take the front element of each list.
std::expected<SwapchainChoice, std::string> chooseSwapchain(std::span<const vk::SurfaceFormatKHR> formats,
                                                            std::span<const vk::PresentModeKHR> modes,
                                                            const vk::SurfaceCapabilitiesKHR& capabilities,
                                                            vk::Extent2D windowSize) {
  if (formats.empty()) {
    return std::unexpected("The specified Surface supports no surface formats");
  }
  if (modes.empty()) {
    return std::unexpected("The specified Surface supports no present modes");
  }
  SwapchainChoice choice{};
  // 8-bit BGRA in the Unorm variant means the hardware does no sRGB encoding on write, while the
  // colour space tells the display that the values are already encoded. If this exact pair is
  // missing, the first format offered is taken, so callers must read the format back instead of
  // assuming it.
  const auto preferred = std::ranges::find_if(formats, [](const vk::SurfaceFormatKHR& f) {
    return f.format == vk::Format::eB8G8R8A8Unorm && f.colorSpace == vk::ColorSpaceKHR::eSrgbNonlinear;
  });
  choice.format = preferred != formats.end() ? *preferred : formats.front();
  // Mailbox replaces a waiting image with a newer one, so it shows recent frames without tearing.
  // Otherwise the first listed mode is used.
  choice.presentMode = std::ranges::contains(modes, vk::PresentModeKHR::eMailbox) ? vk::PresentModeKHR::eMailbox
                                                                                  : modes.front();
  // The framebuffer size is only a wish: a 5000 pixel wide window on a surface limited to 4096
  // gives 4096. The resulting extent can therefore differ from the window's size.
  choice.extent.width =
      std::clamp(windowSize.width, capabilities.minImageExtent.width, capabilities.maxImageExtent.width);
  choice.extent.height =
      std::clamp(windowSize.height, capabilities.minImageExtent.height, capabilities.maxImageExtent.height);
  choice.minImageCount = std::max(kPreferredImageCount, capabilities.minImageCount);
  // A maximum of 0 means the surface sets no upper limit, so clamping to it would wrongly ask for
  // no images. With minimum 3 and maximum 0 the result is 3; with minimum 1 and maximum 1 the
  // preferred 2 drops to 1.
  if (capabilities.maxImageCount != 0) {
    choice.minImageCount = std::min(choice.minImageCount, capabilities.maxImageCount);
  }
  return choice;
}

std::expected<std::unique_ptr<Swapchain>, std::string> Swapchain::create(const SwapchainCreateInfo& info) {
  std::unique_ptr<Swapchain> swapchain(new Swapchain());
  // The device is stored before anything can fail, since the destructor dereferences it on each
  // early return below.
  swapchain->mWindow = info.window;
  swapchain->mDevice = info.device;
  const vk::PhysicalDevice gpu = info.device->getPhysicalDevice();
  const vk::Device device = info.device->getHandle();

  const auto formats = gpu.getSurfaceFormatsKHR(info.surface);
  const auto modes = gpu.getSurfacePresentModesKHR(info.surface);
  const auto capabilities = gpu.getSurfaceCapabilitiesKHR(info.surface);
  const VkExtent2D size = info.window->getFramebufferSize();
  const auto choice =
      chooseSwapchain(formats, modes, capabilities, vk::Extent2D{.width = size.width, .height = size.height});
  if (!choice) {
    return std::unexpected(choice.error());
  }
  swapchain->mFormat = choice->format.format;
  swapchain->mExtent = choice->extent;
  swapchain->mImageCount = choice->minImageCount;

  vk::SwapchainCreateInfoKHR createInfo{};
  createInfo.surface = info.surface;
  createInfo.minImageCount = swapchain->mImageCount;
  createInfo.imageFormat = choice->format.format;
  createInfo.imageColorSpace = choice->format.colorSpace;
  createInfo.imageExtent = swapchain->mExtent;
  createInfo.imageArrayLayers = 1;
  createInfo.imageUsage = kImageUsage;
  createInfo.imageSharingMode = vk::SharingMode::eExclusive;
  // Keeping the surface's current transform means no extra rotation is asked of the presentation
  // engine.
  createInfo.preTransform = capabilities.currentTransform;
  createInfo.compositeAlpha = vk::CompositeAlphaFlagBitsKHR::eOpaque;
  createInfo.presentMode = choice->presentMode;
  createInfo.clipped = VK_TRUE;
  // Handing over the previous swapchain lets the driver reuse its resources. That swapchain is
  // retired by the call but not destroyed; its owner still has to do that.
  createInfo.oldSwapchain = info.oldSwapchain != nullptr ? info.oldSwapchain->mHandle : vk::SwapchainKHR{};
  try {
    swapchain->mHandle = device.createSwapchainKHR(createInfo);
    // The driver may make more images than asked for: read back all of them.
    swapchain->mImages = device.getSwapchainImagesKHR(swapchain->mHandle);
  } catch (const vk::SystemError& error) {
    return std::unexpected(std::string(error.what()));
  }
  // From here the count is the real number of images, not the number requested, and it sizes the
  // loop below.
  swapchain->mImageCount = static_cast<uint32_t>(swapchain->mImages.size());

  for (uint32_t i = 0; i < swapchain->mImageCount; ++i) {
    // Each image starts from the default state, which becomes the source side of its first
    // barrier.
    swapchain->mImageStates.push_back(ImageState{});
    vk::ImageViewCreateInfo viewInfo{};
    viewInfo.image = swapchain->mImages[i];
    viewInfo.viewType = vk::ImageViewType::e2D;
    viewInfo.format = swapchain->mFormat;
    viewInfo.subresourceRange = {vk::ImageAspectFlagBits::eColor, 0, 1, 0, 1};
    vk::ImageView view;
    // This pointer overload returns a result code instead of throwing, so it is checked by hand.
    // On failure, the views stored so far and the swapchain are released by the destructor.
    if (const auto result = device.createImageView(&viewInfo, nullptr, &view); result != vk::Result::eSuccess) {
      return std::unexpected(vk::to_string(result));
    }
    swapchain->mImageViews.push_back(view);
    info.device->setObjectName(ObjectNameInfo<vk::Image>{fmt::format("SwapchainImage[{}]", i), swapchain->mImages[i]});
    info.device->setObjectName(ObjectNameInfo<vk::ImageView>{fmt::format("SwapchainImageView[{}]", i), view});
  }
  spdlog::debug("Created new Swapchain [w={}, h={}, imageCount={}, format={}]", swapchain->mExtent.width,
                swapchain->mExtent.height, swapchain->mImageCount, vk::to_string(swapchain->mFormat));
  return swapchain;
}

// Views go before the swapchain that owns their images; the images themselves are never destroyed
// here. The GPU must have finished with them. The handle is null when creation stopped before the
// swapchain existed.
Swapchain::~Swapchain() {
  const vk::Device device = mDevice->getHandle();
  for (const auto view : mImageViews) {
    device.destroyImageView(view);
  }
  if (mHandle) {
    device.destroySwapchainKHR(mHandle);
  }
}

// The state is updated when the barrier is built, not when the GPU executes it. Each returned
// barrier must therefore be recorded, or the next one will name an old layout the image is not in.
// An index out of range throws at the first lookup, before anything changes.
vk::ImageMemoryBarrier2 Swapchain::transitionImage(uint32_t i, const ImageState& newState) {
  ImageState& current = mImageStates.at(i);
  vk::ImageMemoryBarrier2 barrier{};
  barrier.srcStageMask = current.stage;
  barrier.srcAccessMask = current.access;
  barrier.dstStageMask = newState.stage;
  barrier.dstAccessMask = newState.access;
  barrier.oldLayout = current.layout;
  barrier.newLayout = newState.layout;
  // Equal family indices mean that no queue ownership transfer takes place.
  barrier.srcQueueFamilyIndex = 0;
  barrier.dstQueueFamilyIndex = 0;
  barrier.image = mImages[i];
  barrier.subresourceRange = {vk::ImageAspectFlagBits::eColor, 0, 1, 0, 1};
  current = newState;
  return barrier;
}

} // namespace ovra::rhi
