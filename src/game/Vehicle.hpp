#pragma once
// The player's car: a textured glTF body with four separately drawn wheels on
// top of a physical model of five rigid bodies (VehiclePhysics). The arrow
// keys steer and drive it; each frame the simulated poses place the meshes.

#include <array>
#include <memory>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "game/DriveKeys.hpp"
#include "game/VehiclePhysics.hpp"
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

  Vehicle(ovra::GameObjectInfo info, std::shared_ptr<ovra::Physics> physics,
          std::shared_ptr<ovra::rhi::VulkanContext> context, std::shared_ptr<ovra::rhi::Descriptor> sceneDescriptor);
  ~Vehicle() override;

  void onEvent(const SDL_Event& event) override;
  /// Turns the held keys into steering and drive, then copies the chassis
  /// pose into the transform.
  void update(float dt, const ovra::rhi::Frame& frame) override;
  void render(const ovra::rhi::Frame& frame) override;
  void renderShadow(const ovra::rhi::Frame& frame, ovra::rhi::Pipeline& shadowPipeline,
                    const glm::mat4& lightViewProjection) override;
  void collectDebugDraws(std::vector<ovra::DebugDraw>& draws) override;
  void collectShadowReceivers(std::vector<ovra::ShadowReceiverBox>& boxes) const override;
  bool isSolid() const override { return true; }

  /// Puts the car at rest at a chassis pose.
  void place(glm::vec3 position, const glm::quat& rotation);
  /// Forgets the keys held, so that driving on needs a fresh key press.
  void releaseKeys() { mKeys.release(); }

  /// The chassis centre while the car has physics (the origin if the chassis
  /// body could not be made), else the transform's position.
  glm::vec3 getPosition() const;
  /// The way the car's nose points (its body's +z axis), as of the last update.
  glm::vec3 getForward() const { return mTransform.rotation * glm::vec3(0.0f, 0.0f, 1.0f); }
  const DriveKeys& getKeys() const { return mKeys; }
  bool isKeyUpHeld() const { return mKeys.keyUp; }
  /// The gamepads' input, merged with the keys' at the next update.
  void setPadInput(DriveInput input) { mPadInput = input; }
  /// What keyboard and gamepad ask of the car together.
  DriveInput driveInput() const { return strongerInput(mKeys.input(), mPadInput); }
  /// Up held, or a gamepad's trigger driving forward.
  bool isThrottleHeld() const { return driveInput().wheelSpeed > 0.0f; }
  /// The wheels' mean spin about their axles, rad/s; 0 without physics.
  float wheelSpin() const;
  VehiclePhysics* getVehiclePhysics() const { return mVehiclePhysics.get(); }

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

  std::shared_ptr<ovra::Physics> mPhysics;
  std::unique_ptr<VehiclePhysics> mVehiclePhysics;
  std::shared_ptr<ovra::rhi::VulkanContext> mContext;
  ovra::rhi::Texture mTexture;
  std::array<std::unique_ptr<ovra::glTF>, kWheelCount> mWheelMeshes;
  std::array<glm::mat4, kWheelCount> mWheelNodeMatrices{};
  DriveKeys mKeys;
  DriveInput mPadInput;
};
