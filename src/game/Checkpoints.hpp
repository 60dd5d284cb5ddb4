#pragma once
// The race course: checkpoints read from the prop map, collected one at a
// time in the order of their blue value by driving within reach of the
// current one. Only the current checkpoint is drawn: a tall translucent
// golden beam with a spinning star above the ground.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

#include "scene/GameObject.hpp"

namespace ovra {
class Geometry;
class glTF;
namespace rhi {
class Descriptor;
class Pipeline;
struct TextureFile;
class VulkanContext;
} // namespace rhi
} // namespace ovra

class GroundHeights;

struct Checkpoint {
  int32_t order = 0;     ///< the blue value that painted it; the course runs in ascending order
  glm::vec3 position{0}; ///< world metres, on the ground once heights are sampled
};
static_assert(sizeof(Checkpoint) == 16);

/// The checkpoints painted into an RGB prop map (R = 255, G = 0; B numbers
/// them): all pixels of one blue value, wherever they lie, form one checkpoint
/// at their centroid. Sorted by order, y = 0. `rgb` holds width x height
/// pixels of three bytes, row by row.
std::vector<Checkpoint> findCheckpoints(std::span<const uint8_t> rgb, int width, int height);

/// Puts every checkpoint on the ground.
void placeOnGround(std::vector<Checkpoint>& checkpoints, const GroundHeights& ground);

/// The collected count after one frame: one more when the vehicle is within
/// reach (inclusive) of the current checkpoint, else unchanged. Never more
/// than one per call, so each frame collects at most one checkpoint.
uint64_t collectNext(const std::vector<Checkpoint>& checkpoints, uint64_t collected, const glm::vec3& vehicle);

/// Radians per second the current star turns at a squared distance from the
/// vehicle: ten at the vehicle, easing down to one at 80 m and beyond.
float spinRate(float distanceSquared);

class Checkpoints final : public ovra::GameObject {
public:
  static constexpr float kCollectionRadius = 8.0f;

  /// The checkpoints come from the RGB prop map and stand on the ground.
  Checkpoints(ovra::GameObjectInfo info, std::shared_ptr<ovra::rhi::VulkanContext> context,
              const std::shared_ptr<ovra::rhi::Descriptor>& sceneDescriptor, const ovra::rhi::TextureFile& propMap,
              const GroundHeights& ground);
  ~Checkpoints() override;

  void update(float dt, const ovra::rhi::Frame& frame) override;
  void render(const ovra::rhi::Frame& frame) override;
  void renderShadow(const ovra::rhi::Frame&, ovra::rhi::Pipeline&, const glm::mat4&) override {}
  void collectDebugDraws(std::vector<ovra::DebugDraw>& draws) override;

  /// The course from its first checkpoint again, none collected.
  void restart();

  uint64_t getCheckpointCount() const { return mCheckpoints.size(); }
  uint64_t getCollectedCount() const { return mCollectedCount; }
  const std::vector<Checkpoint>& getCheckpoints() const { return mCheckpoints; }
  const std::vector<float>& getSpinAngles() const { return mSpinAngles; }

  /// Where the vehicle is; the game layer installs it. Without one the
  /// vehicle counts as standing at the origin.
  std::function<glm::vec3()> mVehiclePositionProvider;

private:
  void readPropMap(const ovra::rhi::TextureFile& file);
  void sampleHeights(const GroundHeights& ground);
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
  std::vector<Checkpoint> mCheckpoints;
  std::vector<float> mSpinAngles;
  uint64_t mCollectedCount = 0;
};

/// The open tube the beam is drawn with: radius 1, height 1, base at y = 0,
/// 48 segments, no caps.
ovra::Geometry makeCheckpointCylinder();
