/*
 * Checks what a Scene allocates and what each update writes, by reading the uniform buffers back
 * on the CPU. A headless Vulkan context is made once and shared by the suite, while each test
 * builds its own Scene on it. A probe object counts the updates and events the scene passes on.
 * The sun's direction is also tested alone, without a context.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "rhi/Buffer.hpp"
#include "rhi/Descriptor.hpp"
#include "scene/OrbitCamera.hpp"
#include "scene/Scene.hpp"
#include "support/HeadlessWindow.hpp"

namespace ovra {
namespace {

// Counts what the scene hands its objects.
class Probe final : public GameObject {
public:
  using GameObject::GameObject;
  void onEvent(const SDL_Event&) override { ++events; }
  void update(float, const rhi::Frame&) override { ++updates; }
  int events = 0;
  int updates = 0;
};

class SceneTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { sContext = test::makeHeadlessContext(); }
  static void TearDownTestSuite() { sContext.reset(); }
  static inline std::shared_ptr<rhi::VulkanContext> sContext;
};

TEST_F(SceneTest, OneCameraBufferAndSetPerFrameSlotSharingTheLights) {
  Scene scene(sContext);
  const uint32_t slots = sContext->getSwapchain()->getImageCount();
  EXPECT_EQ(scene.getDescriptor()->getSetCount(), slots);
  for (uint32_t i = 0; i < slots; ++i) {
    EXPECT_EQ(scene.getCameraBuffer(i)->getSize(), 280u);
    EXPECT_EQ(scene.getCameraBuffer(i)->getName(), fmt::format("CameraUniformBuffer[i={}]", i));
  }
  // Compares the first and last slot, which are different buffers only when the swapchain has at
  // least two images.
  EXPECT_NE(scene.getCameraBuffer(0).get(), scene.getCameraBuffer(slots - 1).get());
  EXPECT_EQ(scene.getDirectionalLightBuffer()->getSize(), 32u);
  PointLightUniform point;
  scene.getPointLightBuffer()->getData(&point, sizeof(point));
  EXPECT_EQ(point.attenuation, glm::vec4(1.0f, 0.4f, 0.1f, 0.0f));
}

TEST_F(SceneTest, UpdateWritesTheFrameSlotsCameraAndUpdatesObjects) {
  Scene scene(sContext);
  auto* probe = scene.addObject<Probe>({.name = "Probe"});
  rhi::Frame frame{};
  // Slot 1 where there is one, so that a scene which always wrote slot 0 would be noticed; with a
  // single image the remainder is 0.
  frame.frameIndex = 1 % sContext->getSwapchain()->getImageCount();

  // No camera: no uploads, but objects still update and get events.
  scene.update(0.016f, frame);
  SDL_Event event{};
  event.type = SDL_EVENT_KEY_DOWN;
  scene.onEvent(event);
  EXPECT_EQ(probe->updates, 1);
  EXPECT_EQ(probe->events, 1);
  CameraUniform written;
  scene.getCameraBuffer(frame.frameIndex)->getData(&written, sizeof(written));
  EXPECT_EQ(written.far, 0.0f);

  scene.setCamera(std::make_unique<OrbitCamera>(16.0f / 9.0f, 65.0f, 0.01f, 512.0f, 15.0f, 1.5707964f, 0.5f));
  // At an elevation of 90 degrees the sun is overhead, so the direction is straight down whatever
  // the azimuth.
  scene.setSunAngles(56.0f, 90.0f);
  scene.update(0.016f, frame);
  scene.getCameraBuffer(frame.frameIndex)->getData(&written, sizeof(written));
  EXPECT_EQ(written.far, 512.0f);
  // The aspect comes from the 1280 x 720 swapchain.
  EXPECT_FLOAT_EQ(scene.getCamera()->getAspect(), 1.7777778f);
  DirectionalLightUniform sun;
  scene.getDirectionalLightBuffer()->getData(&sun, sizeof(sun));
  EXPECT_NEAR(sun.direction.x, 0.0f, 1e-6f);
  EXPECT_NEAR(sun.direction.y, -1.0f, 1e-6f);
  EXPECT_NEAR(sun.direction.z, 0.0f, 1e-6f);
  EXPECT_EQ(probe->updates, 2);
}

TEST(SunDirection, FromAzimuthAndElevation) {
  const glm::vec4 d = sunDirection(56.0f, 29.0f);
  EXPECT_LT(d.y, 0.0f);
  EXPECT_NEAR(glm::length(glm::vec3(d)), 1.0f, 1e-6f);
  // A w of 0 marks a direction, which translations leave alone.
  EXPECT_EQ(d.w, 0.0f);
}

} // namespace
} // namespace ovra
