#pragma once
// The images the frame's 3D passes draw into, and the one way to start and
// end the main pass over them. It owns the window-size depth buffer, the
// reduced-resolution target while the scene is drawn below the window's
// resolution, and the outline pass over whichever depth the scene's pass
// wrote. The game and the debug renderer both draw through it.

#include <memory>
#include <optional>

#include "rhi/Frame.hpp"
#include "rhi/Vulkan.hpp"

class EdgeDetect;

namespace ovra {

class SceneTarget;
namespace rhi {
class Image;
class VulkanContext;
} // namespace rhi

/// What a main pass draws at: the scene's resolution (reduced at a scale
/// below 1), or always the window's (the debug renderer's views).
enum class PassSize { Scene, Window };

/// This frame's outline pass: the edge threshold and the camera's planes,
/// which turn stored depths back into distances.
struct OutlineSettings {
  float threshold = 0.0f;
  float nearPlane = 0.0f;
  float farPlane = 1.0f;
};

class FrameTargets {
public:
  explicit FrameTargets(std::shared_ptr<rhi::VulkanContext> context);
  ~FrameTargets();
  FrameTargets(const FrameTargets&) = delete;
  FrameTargets& operator=(const FrameTargets&) = delete;

  /// The swapchain was rebuilt at `window`: the depth buffer, the reduced
  /// target and the outline follow. The queue must be idle.
  void resize(vk::Extent2D window);
  /// The share of the window's size the scene is drawn at; at 1 or above it is
  /// drawn straight into the window. The reduced target is rebuilt only when
  /// its size changes. The queue must be idle.
  void setResolutionScale(float scale);
  float getResolutionScale() const { return mScale; }

  vk::Extent2D getWindowExtent() const { return mWindowExtent; }
  /// The size of a PassSize::Scene main pass.
  vk::Extent2D getSceneExtent() const;
  const std::shared_ptr<rhi::Image>& getWindowDepth() const { return mWindowDepth; }
  /// The depth a PassSize::Scene main pass writes and the outline reads.
  const std::shared_ptr<rhi::Image>& getSceneDepth() const;
  /// The reduced-resolution target; null while the scene is drawn at the
  /// window's resolution.
  const SceneTarget* getSceneTarget() const { return mSceneTarget.get(); }
  const EdgeDetect& getOutline() const { return *mOutline; }

  /// Records the barriers, viewport, scissor and the start of rendering into
  /// the colour and depth images of `size`, both cleared (the colour to
  /// `clear`). The colour image is the swapchain image of `frame`, or the
  /// reduced target's.
  void beginMainPass(const rhi::Frame& frame, vk::ClearColorValue clear, PassSize size = PassSize::Scene);
  void endMainPass(const rhi::Frame& frame) const;

  /// Records the post pass over a PassSize::Scene main pass, outside any
  /// rendering: the outlines (when given), then, at a reduced resolution, the
  /// scale-up into the swapchain image.
  void renderPostPass(const rhi::Frame& frame, const std::optional<OutlineSettings>& outline);

  /// Records the start of rendering over the finished picture in the
  /// swapchain image, at the window's resolution whatever the scene's, with
  /// no depth: for what must stay sharp at a reduced scale (the race's
  /// clock). Pipelines drawn in it have the swapchain's colour format and no
  /// depth format.
  void beginWindowPass(const rhi::Frame& frame) const;
  void endWindowPass(const rhi::Frame& frame) const;

private:
  void rebuildSceneTarget();

  std::shared_ptr<rhi::VulkanContext> mContext;
  vk::Extent2D mWindowExtent{};
  float mScale = 1.0f;
  std::shared_ptr<rhi::Image> mWindowDepth;
  std::unique_ptr<SceneTarget> mSceneTarget;
  std::unique_ptr<EdgeDetect> mOutline;
};

} // namespace ovra
