#pragma once
// The images the 3D passes draw into when they run below the window's
// resolution: a colour image of the swapchain's format and a depth buffer,
// both of a reduced size. After the outline pass the colour image is scaled
// up into the swapchain image, and the developer UI then draws over that at
// the window's full resolution.

#include <memory>

#include "rhi/Frame.hpp"
#include "rhi/Vulkan.hpp"

namespace ovra {

namespace rhi {
class Image;
class VulkanContext;
} // namespace rhi

/// The size of `window` scaled by `scale`, each side at least one pixel.
vk::Extent2D scaledExtent(vk::Extent2D window, float scale);

class SceneTarget {
public:
  SceneTarget(std::shared_ptr<rhi::VulkanContext> context, vk::Extent2D extent);
  ~SceneTarget();
  SceneTarget(const SceneTarget&) = delete;
  SceneTarget& operator=(const SceneTarget&) = delete;

  vk::Extent2D getExtent() const { return mExtent; }
  const std::shared_ptr<rhi::Image>& getColour() const { return mColour; }
  const std::shared_ptr<rhi::Image>& getDepth() const { return mDepth; }

  /// Records the scale-up of the colour image over the whole swapchain image
  /// of `frame`, with linear filtering.
  void presentInto(const rhi::Frame& frame) const;

private:
  std::shared_ptr<rhi::VulkanContext> mContext;
  vk::Extent2D mExtent;
  std::shared_ptr<rhi::Image> mColour;
  std::shared_ptr<rhi::Image> mDepth;
};

} // namespace ovra
