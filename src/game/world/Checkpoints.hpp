#pragma once
// The race course's checkpoints as drawn: only the current one, a tall
// translucent golden beam with a spinning star above the ground. Which one is
// current is the race simulation's to say.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

#include "game/course/Checkpoint.hpp"
#include "scene/GameObject.hpp"

namespace ovra {
class Geometry;
class glTF;
namespace rhi {
class Descriptor;
class Pipeline;
class VulkanContext;
} // namespace rhi
} // namespace ovra

namespace tarvik {

class RaceSim;
/// Radians per second the current star turns at a squared distance from the
/// vehicle: ten at the vehicle, easing down to one at 80 m and beyond.
float spinRate(float distanceSquared);

class Checkpoints final : public ovra::GameObject {
public:
  static constexpr float kCollectionRadius = kCheckpointReach;

  /// Draws the checkpoints of `sim`, which must outlive it.
  Checkpoints(ovra::GameObjectInfo info, const RaceSim& sim, std::shared_ptr<ovra::rhi::VulkanContext> context,
              const std::shared_ptr<ovra::rhi::Descriptor>& sceneDescriptor);
  ~Checkpoints() override;

  void update(float dt, const ovra::rhi::Frame& frame) override;
  void render(const ovra::rhi::Frame& frame) override;
  void renderShadow(const ovra::rhi::Frame&, ovra::rhi::Pipeline&, const glm::mat4&) override {}
  void collectDebugDraws(std::vector<ovra::DebugDraw>& draws) override;

  uint64_t getCheckpointCount() const;
  uint64_t getCollectedCount() const;
  const std::vector<Checkpoint>& getCheckpoints() const;
  const std::vector<float>& getSpinAngles() const { return mSpinAngles; }

private:
  void createCylinder();
  void createCylinderPipeline(const std::shared_ptr<ovra::rhi::Descriptor>& sceneDescriptor);
  void loadStar();
  void createStarPipeline(const std::shared_ptr<ovra::rhi::Descriptor>& sceneDescriptor);
  glm::mat4 beamMatrix() const;
  glm::mat4 starMatrix() const;

  std::shared_ptr<ovra::rhi::VulkanContext> mContext;
  std::unique_ptr<ovra::Geometry> mCylinder;
  std::shared_ptr<ovra::rhi::Pipeline> mCylinderPipeline;
  std::unique_ptr<ovra::glTF> mStar;
  std::shared_ptr<ovra::rhi::Pipeline> mStarPipeline;
  const RaceSim& mSim;
  std::vector<float> mSpinAngles;
  uint64_t mSpunFor = 0; ///< the collected count the spin angles belong to
};

/// The open tube the beam is drawn with: radius 1, height 1, base at y = 0,
/// 48 segments, no caps.
ovra::Geometry makeCheckpointCylinder();

} // namespace tarvik
