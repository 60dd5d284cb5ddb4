#pragma once
// What the Vulkan layer needs from a window: its size, a surface and the
// instance extensions the window system depends on.

#include <expected>
#include <string>
#include <vector>

#include "rhi/Vulkan.hpp"

namespace ovra::rhi {

class IWindow {
public:
  virtual ~IWindow() = default;
  virtual vk::Extent2D getFramebufferSize() const = 0;
  virtual std::expected<void, std::string> createSurface(const vk::Instance& instance,
                                                         VkSurfaceKHR* surface) const = 0;
  virtual std::expected<std::vector<const char*>, std::string> getRequiredInstanceExtensions() const = 0;
};

} // namespace ovra::rhi
