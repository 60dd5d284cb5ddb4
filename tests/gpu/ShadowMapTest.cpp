#include <memory>

#include "rhi/Buffer.hpp"
#include "rhi/Image.hpp"
#include "scene/Geometry.hpp"
#include "scene/OrbitCamera.hpp"
#include "scene/Scene.hpp"
#include "scene/ShadowMap.hpp"
#include "support/GpuTest.hpp"

namespace ovra {
namespace {

class Block final : public GameObject {
public:
  using GameObject::GameObject;
};

class ShadowMapTest : public test::GpuTest {};

// Two frames of the shadow pass without a terrain: the first from an
// undefined image, the second from the read-only layout the first left,
// each drawing a cube into all three cascades.
TEST_F(ShadowMapTest, PassRunsFrameAfterFrameAndPublishesTheSplits) {
  Scene scene(sEnvironment->context);
  ShadowMap* shadowMap = scene.getShadowMap();
  ASSERT_NE(shadowMap, nullptr);
  EXPECT_EQ(shadowMap->getDepthImage()->getExtent(), vk::Extent2D(6144, 2048));
  EXPECT_EQ(shadowMap->getDepthImage()->getName(), "ShadowMap-DepthImage");
  EXPECT_EQ(shadowMap->getLightSpaceBuffer()->getSize(), 208u);
  EXPECT_FALSE(shadowMap->hasTerrainPipeline());

  LightSpaceUniform block;
  shadowMap->getLightSpaceBuffer()->getData(&block, sizeof(block));
  EXPECT_EQ(block.lightMatrices[2], glm::mat4(1.0f));
  EXPECT_EQ(block.splits, glm::vec4(0.0f));

  auto cube = std::make_shared<Geometry>(createCube(2.0f));
  cube->init(&context());
  scene.addObject<Block>({.geometry = cube, .name = "Block"});
  scene.setCamera(std::make_unique<OrbitCamera>(16.0f / 9.0f, 65.0f, 0.01f, 512.0f, 15.0f, 1.5707964f, 0.5f));

  for (int i = 0; i < 2; ++i) {
    auto frame = context().beginFrame();
    ASSERT_TRUE(frame.has_value());
    scene.update(0.016f, *frame);
    scene.renderShadows(*frame);
    rhi::Swapchain* swapchain = context().getSwapchain();
    rhi::recordBarrier(frame->commandBuffer, swapchain->transitionImage(frame->imageIndex, rhi::kColorAttachmentState));
    rhi::recordBarrier(frame->commandBuffer, swapchain->transitionImage(frame->imageIndex, rhi::kPresentState));
    context().endFrame(*frame);
  }

  shadowMap->getLightSpaceBuffer()->getData(&block, sizeof(block));
  EXPECT_EQ(block.splits, glm::vec4(20.0f, 70.0f, 250.0f, 0.0f));
  EXPECT_EQ(block.lightMatrices[1], shadowMap->getLightMatrices()[1]);
  EXPECT_NE(block.lightMatrices[0], glm::mat4(1.0f));
}

} // namespace
} // namespace ovra
