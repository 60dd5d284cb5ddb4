/*
 * Owns the camera, the lights, the shadow map and the objects, and feeds their data to the shaders
 * through one descriptor set per swapchain image. Each frame update comes before renderShadows: it
 * writes the camera, gathers shadow receivers, updates the shadow map, passes the footprints to
 * the terrain and then steps the objects. Without a camera, only the objects are stepped. New sun
 * angles take effect at the next update that has a camera.
 */
#include "scene/Scene.hpp"

#include <cmath>

#include "base/Log.hpp"
#include "rhi/Buffer.hpp"
#include "rhi/Descriptor.hpp"
#include "rhi/Image.hpp"
#include "scene/ShadowMap.hpp"
#include "scene/Terrain.hpp"

namespace ovra {

namespace {
constexpr float kDegreesToRadians = 0.017453292f;
constexpr vk::ShaderStageFlags kAllGraphics = vk::ShaderStageFlagBits::eAllGraphics;

// Host-visible, so the scene can write the uniforms directly with setData, without a staging copy.
std::shared_ptr<rhi::Buffer> uniformBuffer(const std::shared_ptr<rhi::Device>& device, uint64_t size,
                                           std::string_view name) {
  auto buffer = rhi::Buffer::create({.size = size,
                                     .usage = vk::BufferUsageFlagBits::eUniformBuffer,
                                     .hostVisible = true,
                                     .name = name,
                                     .device = device});
  if (!buffer) {
    fatal("{}", errorText(buffer.error()));
  }
  return std::move(*buffer);
}

vk::DescriptorSetLayoutBinding binding(uint32_t number, vk::DescriptorType type, vk::ShaderStageFlags stages) {
  return {.binding = number, .descriptorType = type, .descriptorCount = 1, .stageFlags = stages};
}

} // namespace

glm::vec4 sunDirection(float azimuthDegrees, float elevationDegrees) {
  const float az = azimuthDegrees * kDegreesToRadians;
  const float el = elevationDegrees * kDegreesToRadians;
  // A unit vector along which the light travels, so a sun above the horizon gives a negative y: an
  // elevation of 90 degrees points straight down, and azimuth 90 with elevation 0 points along +x.
  // The w of 0 marks a direction, which translations leave alone.
  return {std::cos(el) * std::sin(az), -std::sin(el), std::cos(el) * std::cos(az), 0.0f};
}

Scene::Scene(const std::shared_ptr<rhi::VulkanContext>& context) : mVulkanContext(context) {
  const auto device = context->getDevice();
  const uint32_t frames = context->getSwapchain()->getImageCount();
  // Each swapchain image has its own camera buffer, so writing one frame's camera leaves the
  // others' data as it was.
  for (uint32_t i = 0; i < frames; ++i) {
    mCameraBuffers.push_back(
        uniformBuffer(device, sizeof(CameraUniform), fmt::format("CameraUniformBuffer[i={}]", i)));
  }
  mDirectionalLightBuffer = uniformBuffer(device, sizeof(DirectionalLightUniform), "DirectionalLight");
  // Written here as well as in update, so the buffer holds a valid sun before any camera is set.
  const DirectionalLightUniform sun{.direction = sunDirection(mSunAzimuth, mSunElevation)};
  mDirectionalLightBuffer->setData(&sun, sizeof(sun), 0);
  mPointLightBuffer = uniformBuffer(device, sizeof(PointLightUniform), "PointLight");
  const PointLightUniform point{};
  mPointLightBuffer->setData(&point, sizeof(point), 0);

  auto descriptor = rhi::Descriptor::create({
      .bindings = {binding(0, vk::DescriptorType::eUniformBuffer, kAllGraphics),
                   binding(1, vk::DescriptorType::eUniformBuffer, kAllGraphics),
                   binding(2, vk::DescriptorType::eUniformBuffer, kAllGraphics),
                   binding(3, vk::DescriptorType::eCombinedImageSampler, vk::ShaderStageFlagBits::eFragment),
                   binding(4, vk::DescriptorType::eUniformBuffer, kAllGraphics)},
      .setCount = frames,
      .name = "SceneDescriptor",
      .device = device,
  });
  if (!descriptor) {
    fatal("{}", errorText(descriptor.error()));
  }
  mDescriptor = std::move(*descriptor);

  // The order matters: the shadow map is given the descriptor, so that exists first, and the sets
  // below need the shadow map's image, sampler and light-space buffer, so they are written last.
  mShadowMap = std::make_unique<ShadowMap>(mVulkanContext, mDescriptor);
  for (uint32_t j = 0; j < mDescriptor->getSetCount(); ++j) {
    // The sets differ in binding 0 alone: set j reads camera buffer j, and the lights and shadow
    // data are the same in each. The depth image must be in the layout named here whenever a
    // shader samples it.
    rhi::DescriptorWriter()
        .buffer(0, *mCameraBuffers[j])
        .buffer(1, *mDirectionalLightBuffer)
        .buffer(2, *mPointLightBuffer)
        .image(3, mShadowMap->getDepthImage()->getImageView(), mShadowMap->getSampler(),
               vk::ImageLayout::eDepthReadOnlyOptimal)
        .buffer(4, *mShadowMap->getLightSpaceBuffer())
        .update(*mDescriptor, j);
  }
}

Scene::~Scene() {
  // Released before the descriptor it was built with; the explicit resets fix an order that does
  // not depend on how the members are declared.
  mShadowMap.reset();
  mCameraBuffers.clear();
  mDescriptor.reset();
  mDirectionalLightBuffer.reset();
  mPointLightBuffer.reset();
  mObjects.clear();
  mCamera.reset();
}

void Scene::onEvent(const SDL_Event& event) {
  if (mCamera) {
    mCamera->onEvent(event);
  }
  for (const auto& object : mObjects) {
    object->onEvent(event);
  }
}

void Scene::update(float dt, const rhi::Frame& frame) {
  if (mCamera) {
    mCamera->update(dt);
    const vk::Extent2D extent = mVulkanContext->getSwapchain()->getExtent();
    // Read from the swapchain each frame, so a resized window needs no separate notice: 1920 ×
    // 1080 gives about 1.78. The height must not be 0.
    const float aspect = static_cast<float>(extent.width) / static_cast<float>(extent.height);
    const CameraUniform camera = mCamera->getCameraUniform(aspect);
    // frameIndex selects the buffer that descriptor set reads; an index beyond the swapchain's
    // image count makes at() throw.
    mCameraBuffers.at(frame.frameIndex)->setData(&camera, sizeof(camera), 0);
    mCameraUniform = camera;
    const DirectionalLightUniform sun{.direction = sunDirection(mSunAzimuth, mSunElevation)};
    if (mShadowMap) {
      // With a terrain, shadows fall only on the ground and on the objects
      // that report themselves; without one, anywhere in the view.
      mShadowReceivers.clear();
      if (mTerrain != nullptr) {
        mShadowReceivers = mTerrain->getShadowReceivers();
        for (const auto& object : mObjects) {
          object->collectShadowReceivers(mShadowReceivers);
        }
      }
      mShadowMap->exchangeReceivers(mShadowReceivers);
      // Comes after the camera and the receivers of this frame are known, and before the terrain
      // takes the footprints below.
      mShadowMap->update(camera, sun);
    }
    if (mTerrain != nullptr) {
      mTerrain->updateShadowCasters(glm::vec3(sun.direction));
      if (mShadowMap) {
        mTerrain->setShadowFootprints(mShadowMap->getFootprints());
      }
    }
    mDirectionalLightBuffer->setData(&sun, sizeof(sun), 0);
  }
  // Runs with or without a camera, after the frame's camera and sun have been written.
  for (const auto& object : mObjects) {
    object->update(dt, frame);
  }
}

void Scene::renderShadows(const rhi::Frame& frame) {
  if (mShadowMap) {
    mShadowMap->render(frame, *this);
  }
}

// Stores the angles, in degrees, and touches no buffer; update derives the direction from them.
void Scene::setSunAngles(float azimuthDegrees, float elevationDegrees) {
  mSunAzimuth = azimuthDegrees;
  mSunElevation = elevationDegrees;
}

void Scene::removeObject(const GameObject* object) {
  // Erasing destroys the object, so the caller's pointer dangles afterwards. The pointer is just
  // compared, so an address the scene does not hold removes nothing. Must not be called from an
  // object's own onEvent or update, while those loops walk the same vector.
  std::erase_if(mObjects, [object](const std::unique_ptr<GameObject>& held) { return held.get() == object; });
}

} // namespace ovra
