/*
 * Supplies the default behaviour of scene objects: events, updates and the main-pass draws do
 * nothing until a subclass overrides them, while the shadow and debug hooks already work from the
 * transform and the mesh. Both take the model matrix afresh on each call, so a moved object needs
 * no extra step.
 */
#include "scene/GameObject.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include "rhi/Pipeline.hpp"
#include "scene/Geometry.hpp"
#include "scene/MeshPipeline.hpp"

namespace ovra {

glm::mat4 modelMatrix(const Transform& transform) {
  return glm::translate(glm::mat4(1.0f), transform.position) * glm::mat4_cast(transform.rotation) *
         glm::scale(glm::mat4(1.0f), transform.scale);
}

GameObject::GameObject(GameObjectInfo info)
    : mTransform(info.transform), mGeometry(std::move(info.geometry)), mPipeline(std::move(info.pipeline)),
      mName(std::move(info.name)) {}

GameObject::~GameObject() = default;

void GameObject::onEvent(const SDL_Event& /*event*/) {}
void GameObject::update(float /*dt*/, const rhi::Frame& /*frame*/) {}
void GameObject::render(const rhi::Frame& /*frame*/) {}
void GameObject::renderWireframe(const rhi::Frame& /*frame*/) {}

void GameObject::renderShadow(const rhi::Frame& frame, rhi::Pipeline& shadowPipeline,
                              const glm::mat4& lightViewProjection) {
  if (!mGeometry) {
    return;
  }
  const ShadowPushConstants push{modelMatrix(), lightViewProjection};
  // The push constants and the draw apply to the pipeline bound here, so it has to come first.
  shadowPipeline.bind(frame, frame.commandBuffer);
  shadowPipeline.pushConstants(&push, frame.commandBuffer);
  mGeometry->draw(frame);
}

void GameObject::collectShadowReceivers(std::vector<ShadowReceiverBox>& /*boxes*/) const {}

void GameObject::collectDebugDraws(std::vector<DebugDraw>& draws) {
  if (mGeometry) {
    // The entry borrows the mesh through a raw pointer, so the list must not outlive the object's
    // share of it.
    draws.push_back({modelMatrix(), mGeometry.get()});
  }
}

} // namespace ovra
