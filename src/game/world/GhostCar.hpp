#pragma once
// The best run's car, drawn see-through where it was at the same time on the
// clock. It borrows the player's car meshes and texture and draws them with a
// blended pipeline of its own; it has no body, collides with nothing and
// casts no shadow.

#include <memory>

#include "game/race/Ghost.hpp"
#include "rhi/Frame.hpp"

namespace ovra::rhi {
class Descriptor;
class Pipeline;
class VulkanContext;
} // namespace ovra::rhi

namespace tarvik {

class Vehicle;

class GhostCar {
public:
  /// `vehicle` lends its meshes and must outlive the ghost.
  GhostCar(std::shared_ptr<ovra::rhi::VulkanContext> context,
           const std::shared_ptr<ovra::rhi::Descriptor>& sceneDescriptor, const Vehicle& vehicle);
  ~GhostCar();
  GhostCar(const GhostCar&) = delete;
  GhostCar& operator=(const GhostCar&) = delete;

  /// Records the car at the poses of `frame` into the main pass.
  void render(const ovra::rhi::Frame& frame, const GhostFrame& pose) const;

private:
  std::shared_ptr<ovra::rhi::VulkanContext> mContext;
  const Vehicle& mVehicle;
  std::shared_ptr<ovra::rhi::Pipeline> mPipeline;
};

} // namespace tarvik
