#pragma once
// Everything the application drives each frame. A layer takes events, steps
// its simulation, builds its part of the frame's UI before the frame is
// recorded, then records its 3D passes (the main pass and the post pass over
// it) and its part of the one pass at the window's resolution.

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
  /// The swapchain was rebuilt (the window changed size): whatever the layer
  /// sized from it follows. Called with the queue idle, before the frame is
  /// recorded.
  virtual void onSwapchainRecreated(vk::Extent2D /*extent*/) {}

  /// Builds, with Dear ImGui, what the player always sees (the race's
  /// lines), whether the developer UI is shown or not. After update, before
  /// the frame is recorded.
  virtual void buildOverlay() {}
  /// Builds the layer's developer UI windows, when that UI is shown: after
  /// every layer's overlay. What their widgets change is changed before the
  /// frame is recorded.
  virtual void buildDeveloperUi() {}

  /// Records the layer's main pass, begun and ended through the frame's
  /// targets (FrameTargets), and the post pass over it (the outlines).
  virtual void render(const rhi::Frame& frame) = 0;
  /// Records what is drawn over the finished picture at the window's
  /// resolution (the race's clock), sharp whatever the scene's resolution:
  /// inside the window pass the application has begun, before the UI.
  virtual void renderWindowPass(const rhi::Frame& /*frame*/) {}
};

} // namespace ovra
