#pragma once
// The images the frame's passes draw into, and the one way to start and end
// them. It owns the window-size depth buffer, the reduced-resolution target
// while the scene is drawn below the window's resolution, the one outline
// pass over whichever depth the main pass wrote, and the window pass over the
// finished picture. The game and the debug renderer both draw through it.

#include <memory>
#include <optional>

#include "base/Settings.hpp"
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

/// How the outlines look: the game's soft black ones, or the debug views'
/// hard red ones.
enum class OutlineStyle { Game, Debug };

/// This frame's outline pass: the camera's planes, which turn stored depths
/// back into distances, and the look. The threshold is kept apart
/// (FrameTargets::setOutlineThreshold): it changes only with the settings.
struct OutlineSettings {
  float nearPlane = 0.0f;
  float farPlane = 1.0f;
  OutlineStyle style = OutlineStyle::Game;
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
  /// The depth difference that draws an outline, from now on.
  void setOutlineThreshold(float threshold);

  /// Records the barriers, viewport, scissor and the start of rendering into
  /// the colour and depth images of `size`, both cleared (the colour to
  /// `clear`). The colour image is the swapchain image of `frame`, or the
  /// reduced target's.
  void beginMainPass(const rhi::Frame& frame, vk::ClearColorValue clear, PassSize size = PassSize::Scene);
  void endMainPass(const rhi::Frame& frame) const;

  /// Records the post pass over the main pass begun last, outside any
  /// rendering: the outlines (when given) over the depth that pass wrote,
  /// then, when it was drawn at a reduced resolution, the scale-up into the
  /// swapchain image.
  void renderPostPass(const rhi::Frame& frame, const std::optional<OutlineSettings>& outline);

  /// Records the start of the frame's one pass over the finished picture in
  /// the swapchain image, at the window's resolution whatever the scene's,
  /// with no depth: for what must stay sharp at a reduced scale (the race's
  /// clock and counter, then the UI). Pipelines drawn in it have the
  /// swapchain's colour format and no depth format.
  void beginWindowPass(const rhi::Frame& frame) const;
  void endWindowPass(const rhi::Frame& frame) const;

private:
  void rebuildSceneTarget();

  std::shared_ptr<rhi::VulkanContext> mContext;
  vk::Extent2D mWindowExtent{};
  float mScale = 1.0f;
  bool mMainPassReduced = false; ///< the main pass begun last drew into the reduced target
  std::shared_ptr<rhi::Image> mWindowDepth;
  std::unique_ptr<SceneTarget> mSceneTarget;
  std::unique_ptr<EdgeDetect> mOutline;
};

/// Keeps the outline's threshold at the settings' edge threshold: sets it now
/// and again whenever that value changes, while the subscription lives. The
/// targets must outlive it.
[[nodiscard]] SettingsStore::Subscription followOutlineThreshold(SettingsStore& settings, FrameTargets& targets);

} // namespace ovra
