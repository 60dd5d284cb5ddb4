#pragma once
// A window with no display: its surface comes from VK_EXT_headless_surface,
// so tests can build a full VulkanContext (swapchain included) without X.

#include "rhi/VulkanContext.hpp"
#include "wsi/IWindow.hpp"

namespace ovra::test {

class HeadlessWindow final : public wsi::IWindow {
public:
  explicit HeadlessWindow(vk::Extent2D size = {1280, 720}) : mSize(size) {}

  VkExtent2D getFramebufferSize() const override { return mSize; }
  /// What a window manager would do to the window: the surface follows.
  void setSize(vk::Extent2D size) { mSize = size; }

  std::expected<void, std::string> createSurface(VkInstance handle, VkSurfaceKHR* surface) const override {
    const vk::Instance instance(handle);
    vk::HeadlessSurfaceCreateInfoEXT info{};
    vk::SurfaceKHR created;
    if (instance.createHeadlessSurfaceEXT(&info, nullptr, &created) != vk::Result::eSuccess) {
      return std::unexpected("Failed to create headless surface");
    }
    *surface = created;
    return {};
  }

  std::expected<std::vector<const char*>, std::string> getRequiredInstanceExtensions() const override {
    return std::vector<const char*>{VK_EXT_HEADLESS_SURFACE_EXTENSION_NAME};
  }

private:
  vk::Extent2D mSize;
};

/// The context the program itself would build, on the headless window.
inline std::shared_ptr<rhi::VulkanContext> makeHeadlessContext(
    std::shared_ptr<HeadlessWindow> window = std::make_shared<HeadlessWindow>()) {
  return rhi::VulkanContext::create({std::move(window), [](rhi::Extensions& extensions) {
                                       extensions.add(VK_KHR_SWAPCHAIN_EXTENSION_NAME, rhi::ExtensionMode::Required)
                                           .add(VK_KHR_DEFERRED_HOST_OPERATIONS_EXTENSION_NAME,
                                                rhi::ExtensionMode::Required);
                                     }});
}

/// The next frame, with "no frame this time" as an error: a headless surface
/// never goes out of date, so a test that gets none has found a fault.
inline std::expected<rhi::Frame, std::string> beginFrame(rhi::VulkanContext& context) {
  auto begun = context.beginFrame();
  if (!begun) {
    return std::unexpected(begun.error());
  }
  if (!*begun) {
    return std::unexpected("no frame: the surface was out of date");
  }
  return **begun;
}

} // namespace ovra::test
