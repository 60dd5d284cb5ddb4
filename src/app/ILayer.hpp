#pragma once
// Everything the application drives each frame.

#include <SDL3/SDL_events.h>

#include "rhi/Frame.hpp"

namespace ovra {

class ILayer {
public:
  virtual ~ILayer() = default;
  virtual void onEvent(const SDL_Event& event) = 0;
  virtual void fixedUpdate(float /*dt*/) {}
  virtual void update(float /*dt*/) {}
  virtual void render(const rhi::Frame& frame) = 0;
  virtual void renderImGui() {}
};

} // namespace ovra
