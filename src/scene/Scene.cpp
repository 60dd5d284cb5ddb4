#include "scene/Scene.hpp"

namespace ovra {

Scene::Scene(std::shared_ptr<rhi::VulkanContext> context) : mContext(std::move(context)) {}
Scene::~Scene() = default;
void Scene::onEvent(const SDL_Event&) {}
void Scene::update(float, const rhi::Frame&) {}
void Scene::renderShadows(const rhi::Frame&) {}

} // namespace ovra
