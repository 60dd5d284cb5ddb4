#pragma once
// What the Vulkan layer needs from a window: its size in pixels, a surface and
// the instance extensions the window system depends on. The window system
// sits below the renderer and knows Vulkan only through its C header.

#include <expected>
#include <string>
#include <vector>

#include <vulkan/vulkan_core.h>

namespace ovra::wsi {

class IWindow {
public:
  virtual ~IWindow() = default;
  /// The drawable size now, in pixels; zero while minimised.
  virtual VkExtent2D getFramebufferSize() const = 0;
  virtual std::expected<void, std::string> createSurface(VkInstance instance, VkSurfaceKHR* surface) const = 0;
  virtual std::expected<std::vector<const char*>, std::string> getRequiredInstanceExtensions() const = 0;
};

} // namespace ovra::wsi
