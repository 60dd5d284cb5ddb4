#pragma once
// Everything the application drives each frame. A layer takes events, steps
// its simulation, records its part of the main pass, of the post pass over it
// and of the heads-up pass at the window's resolution, and draws its windows
// of the developer UI.

#include <SDL3/SDL_events.h>

#include "rhi/Frame.hpp"

namespace ovra {

class ILayer {
public:
  virtual ~ILayer() = default;
  virtual void onEvent(const SDL_Event& event) = 0;
  virtual void fixedUpdate(float /*dt*/) {}
  /// The wall-clock time the last frame took, unclamped, told before update:
  /// for what adapts to the machine's speed. The simulation never reads it;
  /// it moves only by fixedUpdate's steps.
  virtual void onFrameTime(float /*seconds*/) {}
  virtual void update(float /*dt*/) {}
  /// Records the layer's main pass, begun and ended through the frame's
  /// targets (FrameTargets).
  virtual void render(const rhi::Frame& frame) = 0;
  /// Records what is drawn over the finished main pass (the outlines).
  virtual void renderPostPass(const rhi::Frame& /*frame*/) {}
  /// Records what is drawn over the finished picture at the window's
  /// resolution, after the post pass (the race's clock): sharp whatever the
  /// scene's resolution.
  virtual void renderHud(const rhi::Frame& /*frame*/) {}
  virtual void renderImGui() {}
  /// The swapchain was rebuilt (the window changed size): whatever the layer
  /// sized from it follows. Called with the queue idle, before the frame is
  /// recorded.
  virtual void onSwapchainRecreated(vk::Extent2D /*extent*/) {}
  /// Draws what the player always sees with Dear ImGui (the race's lines),
  /// whether the developer UI is shown or not.
  virtual void renderOverlay() {}
};

} // namespace ovra
