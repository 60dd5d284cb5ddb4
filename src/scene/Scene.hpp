#pragma once
// What every draw of the game shares: the active camera, the game objects,
// the sun and a point light, one camera uniform per frame slot, the scene
// descriptor that binds them, the terrain and the shadow map.

#include <memory>
#include <utility>
#include <vector>

#include <SDL3/SDL_events.h>
#include <glm/vec4.hpp>

#include "rhi/Frame.hpp"
#include "rhi/VulkanContext.hpp"
#include "scene/GameObject.hpp"
#include "scene/ICamera.hpp"

namespace ovra {

namespace rhi {
class Buffer;
class Descriptor;
} // namespace rhi
class Terrain;
class ShadowMap;

struct DirectionalLightUniform {
  glm::vec4 color{0.95f, 0.90f, 0.80f, 0.0f};
  glm::vec4 direction{0.0f};
};
static_assert(sizeof(DirectionalLightUniform) == 32);

struct PointLightUniform {
  glm::vec4 color{1.0f, 1.0f, 1.0f, 0.0f};
  glm::vec4 position{0.0f, 0.0f, 0.0f, 1.0f};
  glm::vec4 attenuation{1.0f, 0.4f, 0.1f, 0.0f}; ///< constant, linear, quadratic
};
static_assert(sizeof(PointLightUniform) == 48);

/// Direction from the sun into the scene for an azimuth and elevation in degrees.
glm::vec4 sunDirection(float azimuthDegrees, float elevationDegrees);

class Scene {
public:
  static constexpr float kDefaultSunAzimuth = 56.0f;
  static constexpr float kDefaultSunElevation = 29.0f;

  explicit Scene(const std::shared_ptr<rhi::VulkanContext>& context);
  virtual ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  virtual void onEvent(const SDL_Event& event);
  virtual void update(float dt, const rhi::Frame& frame);
  void renderShadows(const rhi::Frame& frame);

  ICamera* getCamera() const { return mCamera.get(); }
  /// The camera block of the frame being drawn, as the last update wrote it
  /// (all zero before the first one).
  const CameraUniform& getCameraUniform() const { return mCameraUniform; }
  void setCamera(std::unique_ptr<ICamera> camera) { mCamera = std::move(camera); }
  /// Hands the active camera over (the debug layer keeps the spare one).
  std::unique_ptr<ICamera> takeCamera() { return std::move(mCamera); }

  const std::vector<std::unique_ptr<GameObject>>& getObjects() const { return mObjects; }
  template <typename T, typename... Args> T* addObject(GameObjectInfo info, Args&&... args) {
    auto object = std::make_unique<T>(std::move(info), std::forward<Args>(args)...);
    T* raw = object.get();
    mObjects.push_back(std::move(object));
    return raw;
  }

  /// Destroys an object of the list; the GPU must be done with it.
  void removeObject(const GameObject* object);

  const std::shared_ptr<rhi::Descriptor>& getDescriptor() const { return mDescriptor; }
  const std::shared_ptr<rhi::Buffer>& getCameraBuffer(uint32_t frameIndex) const { return mCameraBuffers.at(frameIndex); }
  const std::shared_ptr<rhi::Buffer>& getDirectionalLightBuffer() const { return mDirectionalLightBuffer; }
  const std::shared_ptr<rhi::Buffer>& getPointLightBuffer() const { return mPointLightBuffer; }
  void setTerrain(Terrain* terrain) { mTerrain = terrain; }
  Terrain* getTerrain() const { return mTerrain; }
  ShadowMap* getShadowMap() const { return mShadowMap.get(); }

  void setSunAngles(float azimuthDegrees, float elevationDegrees);
  float getSunAzimuth() const { return mSunAzimuth; }
  float getSunElevation() const { return mSunElevation; }

private:
  std::shared_ptr<rhi::VulkanContext> mVulkanContext;
  std::unique_ptr<ICamera> mCamera;
  CameraUniform mCameraUniform{};
  std::vector<std::unique_ptr<GameObject>> mObjects;
  std::vector<ShadowReceiverBox> mShadowReceivers; ///< gathered every frame, then handed to the shadow map
  std::shared_ptr<rhi::Buffer> mPointLightBuffer;
  std::shared_ptr<rhi::Buffer> mDirectionalLightBuffer;
  std::shared_ptr<rhi::Descriptor> mDescriptor;
  std::vector<std::shared_ptr<rhi::Buffer>> mCameraBuffers;
  Terrain* mTerrain = nullptr;
  float mSunAzimuth = kDefaultSunAzimuth;
  float mSunElevation = kDefaultSunElevation;
  std::unique_ptr<ShadowMap> mShadowMap;
};

} // namespace ovra
