#pragma once
// The game's one layer: builds the world (depth buffer, physics, terrain and
// the game objects), steps the physics at the fixed rate, forwards input to
// the scene and records the main pass.

#include <memory>

#include "app/ILayer.hpp"

namespace ovra {
class Scene;
class Terrain;
class Physics;
class TerrainPhysics;
namespace rhi {
class Image;
class VulkanContext;
} // namespace rhi
} // namespace ovra
class EdgeDetect;
class Vehicle;

class GameLayer final : public ovra::ILayer {
public:
  static constexpr float kDefaultTessellationFactor = 0.3f;

  GameLayer();
  ~GameLayer() override;

  void onEvent(const SDL_Event& event) override;
  void fixedUpdate(float dt) override;
  void render(const ovra::rhi::Frame& frame) override;

  ovra::Terrain* getTerrain() const { return terrain.get(); }
  const std::shared_ptr<ovra::Physics>& getPhysics() const { return physics; }

private:
  bool firstFrame = true;
  ovra::Scene* scene = nullptr;
  std::shared_ptr<ovra::rhi::VulkanContext> context;
  std::shared_ptr<ovra::rhi::Image> depthBuffer;
  std::unique_ptr<ovra::Terrain> terrain;
  std::unique_ptr<EdgeDetect> edgeDetect;
  std::shared_ptr<ovra::Physics> physics;
  std::shared_ptr<ovra::TerrainPhysics> terrainPhysics;
  Vehicle* vehicle = nullptr; ///< lives in the scene's object list
};
