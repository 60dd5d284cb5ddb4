#include "scene/GameObject.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include "rhi/Pipeline.hpp"
#include "scene/Geometry.hpp"

namespace ovra {

glm::mat4 modelMatrix(const Transform& transform) {
  return glm::translate(glm::mat4(1.0f), transform.position) * glm::mat4_cast(transform.rotation) *
         glm::scale(glm::mat4(1.0f), transform.scale);
}

GameObject::GameObject(GameObjectInfo info)
    : transform(info.transform), geometry(std::move(info.geometry)), pipeline(std::move(info.pipeline)),
      name(std::move(info.name)) {}

GameObject::~GameObject() = default;

void GameObject::onEvent(const SDL_Event& /*event*/) {}
void GameObject::update(float /*dt*/, const rhi::Frame& /*frame*/) {}
void GameObject::render(const rhi::Frame& /*frame*/) {}
void GameObject::renderWireframe(const rhi::Frame& /*frame*/) {}

void GameObject::renderShadow(const rhi::Frame& frame, rhi::Pipeline& shadowPipeline,
                              const glm::mat4& lightViewProjection) {
  if (!geometry) {
    return;
  }
  struct ShadowPush {
    glm::mat4 model;
    glm::mat4 lightViewProjection;
  };
  static_assert(sizeof(ShadowPush) == 128);
  const ShadowPush push{modelMatrix(), lightViewProjection};
  shadowPipeline.bind(frame, frame.commandBuffer);
  shadowPipeline.pushConstants(&push, frame.commandBuffer);
  geometry->draw(frame);
}

void GameObject::collectDebugDraws(std::vector<DebugDraw>& draws) {
  if (geometry) {
    draws.push_back({modelMatrix(), geometry.get()});
  }
}

} // namespace ovra
