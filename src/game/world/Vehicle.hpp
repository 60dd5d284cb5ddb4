#pragma once
// The player's car as drawn: a textured glTF body with four separately drawn
// wheels, placed each frame at the poses of the race simulation's car.

#include <array>
#include <memory>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "game/car/VehiclePhysics.hpp"
#include "game/race/DriveInput.hpp"
#include "rhi/Upload.hpp"
#include "scene/GameObject.hpp"

namespace ovra {
class Physics;
class glTF;
namespace rhi {
class Descriptor;
class Image;
class Sampler;
class VulkanContext;
} // namespace rhi
} // namespace ovra

namespace tarvik {

class RaceSim;

/// World matrix of the body mesh for a chassis pose (the transform's scale is
/// not used: the model has its own fixed scale).
glm::mat4 vehicleBodyMatrix(const ovra::Transform& chassis);

/// World matrix of one wheel mesh. `position` and `rotation` are the wheel
/// body's pose, `node` the wheel node's matrix in the model file.
glm::mat4 vehicleWheelMatrix(glm::vec3 position, const glm::quat& rotation, const glm::mat4& node);

class Vehicle final : public ovra::GameObject {
public:
  static constexpr const char* kModelPath = "assets/models/vehicle/scene.gltf";
  static constexpr const char* kTexturePath = "assets/models/vehicle/textures/luaz_transparent_baseColor.png";
  static constexpr std::array<const char*, kWheelCount> kWheelNodes{"wheel_FR", "wheel_FL", "wheel_RR", "wheel_RL"};

  /// Draws the car of `sim`, which must outlive it.
  Vehicle(ovra::GameObjectInfo info, const RaceSim& sim, std::shared_ptr<ovra::rhi::VulkanContext> context,
          std::shared_ptr<ovra::rhi::Descriptor> sceneDescriptor);
  ~Vehicle() override;

  /// Copies the chassis pose into the transform.
  void update(float dt, const ovra::rhi::Frame& frame) override;
  void render(const ovra::rhi::Frame& frame) override;
  void renderShadow(const ovra::rhi::Frame& frame, ovra::rhi::Pipeline& shadowPipeline,
                    const glm::mat4& lightViewProjection) override;
  void collectDebugDraws(std::vector<ovra::DebugDraw>& draws) override;
  void collectShadowReceivers(std::vector<ovra::ShadowReceiverBox>& boxes) const override;
  bool isSolid() const override { return true; }

  /// The chassis centre (the origin if the chassis body could not be made).
  glm::vec3 getPosition() const;
  /// The way the car's nose points (its body's +z axis), as of the last update.
  glm::vec3 getForward() const { return mTransform.rotation * glm::vec3(0.0f, 0.0f, 1.0f); }
  /// What the driver asked of the car in the last step.
  DriveInput driveInput() const;
  /// Up held, or a gamepad's trigger driving forward.
  bool isThrottleHeld() const { return driveInput().wheelSpeed > 0.0f; }
  /// The wheels' mean spin about their axles, rad/s.
  float wheelSpin() const;

  glm::mat4 bodyMatrix() const { return vehicleBodyMatrix(mTransform); }
  glm::mat4 wheelMatrix(unsigned index) const;

  // What the ghost draws the car with.
  const ovra::Geometry* getBodyMesh() const { return mGeometry.get(); }
  const ovra::glTF* getWheelMesh(unsigned index) const { return mWheelMeshes[index].get(); }
  const glm::mat4& getWheelNodeMatrix(unsigned index) const { return mWheelNodeMatrices[index]; }
  const std::shared_ptr<ovra::rhi::Descriptor>& getTextureDescriptor() const { return mTexture.descriptor; }

private:
  void loadTexture();
  void createPipeline(std::shared_ptr<ovra::rhi::Descriptor> sceneDescriptor);
  void loadModels();

  const RaceSim& mSim;
  std::shared_ptr<ovra::rhi::VulkanContext> mContext;
  ovra::rhi::Texture mTexture;
  std::array<std::unique_ptr<ovra::glTF>, kWheelCount> mWheelMeshes;
  std::array<glm::mat4, kWheelCount> mWheelNodeMatrices{};
};

} // namespace tarvik
