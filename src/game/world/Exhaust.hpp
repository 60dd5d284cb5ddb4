#pragma once
// Grey puffs out of the car's tail pipe while the throttle is held: the
// particle pool of ExhaustParticles drawn as one instanced draw of a cube,
// the per-puff matrices streamed each frame into a host-visible buffer.

#include <memory>

#include "game/car/ExhaustParticles.hpp"
#include "scene/GameObject.hpp"

namespace ovra {
class Geometry;
namespace rhi {
class Buffer;
class Descriptor;
class Pipeline;
class VulkanContext;
} // namespace rhi
} // namespace ovra

namespace tarvik {

class Vehicle;

class Exhaust final : public ovra::GameObject {
public:
  /// `vehicle` is not owned and may be null (then nothing is emitted).
  Exhaust(ovra::GameObjectInfo info, Vehicle* vehicle, std::shared_ptr<ovra::rhi::VulkanContext> context,
          std::shared_ptr<ovra::rhi::Descriptor> sceneDescriptor);
  ~Exhaust() override;

  void update(float dt, const ovra::rhi::Frame& frame) override;
  void render(const ovra::rhi::Frame& frame) override;
  /// Puffs cast no shadow.
  void renderShadow(const ovra::rhi::Frame& frame, ovra::rhi::Pipeline& shadowPipeline,
                    const glm::mat4& lightViewProjection) override;

  /// No puffs left in the air.
  void clear() { mParticles.clear(); }
  const ExhaustParticles& getParticles() const { return mParticles; }

private:
  void createPipeline(std::shared_ptr<ovra::rhi::Descriptor> sceneDescriptor);

  std::shared_ptr<ovra::rhi::VulkanContext> mContext;
  Vehicle* mVehicle = nullptr;
  std::unique_ptr<ovra::Geometry> mCube;
  std::shared_ptr<ovra::rhi::Pipeline> mExhaustPipeline;
  std::shared_ptr<ovra::rhi::Buffer> mInstanceBuffer;
  ExhaustParticles mParticles;
};

} // namespace tarvik
