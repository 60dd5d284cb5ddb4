#include "game/WorldRenderer.hpp"

#include <array>
#include <optional>
#include <utility>

#include "game/world/GhostCar.hpp"
#include "game/world/CourseWorld.hpp"
#include "game/world/Trees.hpp"
#include "game/hud/Timer.hpp"
#include "scene/FrameTargets.hpp"
#include "scene/GameObject.hpp"
#include "scene/ICamera.hpp"
#include "scene/Scene.hpp"
#include "scene/Terrain.hpp"

using namespace ovra;

namespace tarvik {

namespace {
constexpr vk::ClearColorValue kSkyColour{std::array{0.1f, 0.15f, 0.2f, 1.0f}};
} // namespace

WorldRenderer::WorldRenderer(Scene& scene, std::shared_ptr<FrameTargets> targets)
    : mScene(&scene), mTargets(std::move(targets)) {}

void WorldRenderer::render(const rhi::Frame& frame, const CourseWorld& world, const GhostFrame* ghost) const {
  mTargets->beginMainPass(frame, kSkyColour);
  // Solid objects first: the ground behind them then fails the depth test
  // before its shading, the dearest of the frame. The picture is the same.
  for (const auto& object : mScene->getObjects()) {
    if (object->isSolid()) {
      object->render(frame);
    }
  }
  world.getTerrain().draw(frame, DebugMode::Game);
  // Trees thinned out in front of the car, over the ground and the car they
  // let through.
  world.getTrees().renderFaded(frame);
  const GameObject* timer = &world.getTimer();
  for (const auto& object : mScene->getObjects()) {
    if (object->isSolid()) {
      continue;
    }
    // The see-through ghost goes after the solid world, in the clock's place
    // among the others; the clock itself is drawn in the window pass
    // (renderWindowPass), at the window's resolution.
    if (object.get() == timer) {
      if (ghost != nullptr) {
        world.getGhostCar().render(frame, *ghost);
        ghost = nullptr;
      }
      continue;
    }
    object->render(frame);
  }
  if (ghost != nullptr) {
    world.getGhostCar().render(frame, *ghost);
  }
  mTargets->endMainPass(frame);

  std::optional<OutlineSettings> outline;
  if (ICamera* camera = mScene->getCamera()) {
    const CameraUniform uniform = camera->getCameraUniform();
    outline = OutlineSettings{.nearPlane = uniform.near, .farPlane = uniform.far};
  }
  mTargets->renderPostPass(frame, outline);
}

void WorldRenderer::renderWindowPass(const rhi::Frame& frame, const CourseWorld& world) const {
  world.getTimer().render(frame);
}

} // namespace tarvik
