#pragma once
// The world being drawn: its camera and the objects in it.

#include <memory>

#include <SDL3/SDL_events.h>
#include <glm/vec3.hpp>

#include "rhi/Frame.hpp"
#include "rhi/VulkanContext.hpp"

namespace ovra {

class Scene {
public:
  explicit Scene(std::shared_ptr<rhi::VulkanContext> context);
  ~Scene();

  void onEvent(const SDL_Event& event);
  void update(float dt, const rhi::Frame& frame);
  void renderShadows(const rhi::Frame& frame);

  /// The camera's position, once a camera is installed.
  bool hasCamera() const { return false; }
  glm::vec3 getCameraPosition() const { return {}; }

private:
  std::shared_ptr<rhi::VulkanContext> mContext;
};

} // namespace ovra
