#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "rhi/Buffer.hpp"
#include "rhi/Image.hpp"
#include "image/TextureFile.hpp"
#include "scene/Geometry.hpp"
#include "scene/OrbitCamera.hpp"
#include "scene/Scene.hpp"
#include "scene/ShadowMap.hpp"
#include "scene/Terrain.hpp"
#include "support/GpuTest.hpp"

namespace ovra {
namespace {

class Block final : public GameObject {
public:
  using GameObject::GameObject;
};

class ShadowMapTest : public test::GpuTest {
protected:
  /// Records one frame: the scene's update and its shadow pass.
  static void shadowFrame(Scene& scene) {
    auto frame = test::beginFrame(context());
    ASSERT_TRUE(frame.has_value());
    scene.update(0.016f, *frame);
    scene.renderShadows(*frame);
    rhi::Swapchain* swapchain = context().getSwapchain();
    rhi::recordBarrier(frame->commandBuffer, swapchain->transitionImage(frame->imageIndex, rhi::kColorAttachmentState));
    rhi::recordBarrier(frame->commandBuffer, swapchain->transitionImage(frame->imageIndex, rhi::kPresentState));
    context().endFrame(*frame);
  }

  /// The shadow map's depths as the last frame left them.
  static std::vector<uint8_t> shadowDepths(Scene& scene) {
    return readImage(*scene.getShadowMap()->getDepthImage(), rhi::kDepthReadState, 0, sizeof(float));
  }

  /// The stored depth (of `bytes`, from shadowDepths) where a ground point
  /// falls in its cascade, and the point's own depth there.
  static std::pair<float, float> storedAndOwnDepth(Scene& scene, const std::vector<uint8_t>& bytes,
                                                   const glm::vec3& ground) {
    ShadowMap* shadowMap = scene.getShadowMap();
    const CameraUniform camera = scene.getCamera()->getCameraUniform();
    const vk::Extent2D extent = shadowMap->getDepthImage()->getExtent();
    const glm::vec4 view = camera.view * glm::vec4(ground, 1.0f);
    EXPECT_LT(view.z, 0.0f) << "the point must be in front of the camera";
    const float viewDepth = -view.z;
    uint32_t cascade = 0;
    while (cascade + 1 < kShadowCascadeCount && viewDepth >= kShadowSplits[cascade]) {
      ++cascade;
    }
    const glm::vec4 clip = shadowMap->getLightMatrices()[cascade] * glm::vec4(ground, 1.0f);
    const glm::vec2 uv = glm::vec2(clip) / clip.w * 0.5f + 0.5f;
    const uint32_t column = cascade * kShadowTileSize + uint32_t(uv.x * float(kShadowTileSize));
    const uint32_t row = uint32_t(uv.y * float(kShadowTileSize));
    float stored = 0.0f;
    std::memcpy(&stored, bytes.data() + (size_t(row) * extent.width + column) * sizeof(float), sizeof(float));
    return {stored, clip.z / clip.w};
  }
};

/// A camera that stays where it is put.
class FixedCamera final : public ICamera {
public:
  FixedCamera(const glm::vec3& eye, const glm::vec3& centre) : ICamera(16.0f / 9.0f, 65.0f, 0.1f, 512.0f) {
    mView = lookAt(eye, centre);
    mProjection = vulkanPerspective(mFov, mAspect, mNear, mFar);
    mEye = eye;
  }
  using ICamera::getCameraUniform;
  CameraUniform getCameraUniform(float) override { return makeUniform(mView, mProjection, mEye); }
  void onEvent(const SDL_Event&) override {}
  void update(float) override {}
  glm::vec3 getPosition() const override { return mEye; }

private:
  glm::mat4 mView{1.0f};
  glm::mat4 mProjection{1.0f};
  glm::vec3 mEye{0.0f};
};

/// Flat ground at height 0 with one block of the greatest height over
/// [x0, x1] x [z0, z1] (world metres), as a 64 x 64 heightmap.
TextureFile groundWithBlock(float x0, float x1, float z0, float z1) {
  constexpr int kSize = 64;
  auto* pixels = static_cast<uint16_t*>(std::malloc(sizeof(uint16_t) * kSize * kSize));
  for (int row = 0; row < kSize; ++row) {
    for (int column = 0; column < kSize; ++column) {
      const float x = -kWorldHalfExtent + kWorldExtent * float(column) / float(kSize - 1);
      const float z = -kWorldHalfExtent + kWorldExtent * float(row) / float(kSize - 1);
      const bool block = x >= x0 && x <= x1 && z >= z0 && z <= z1;
      pixels[row * kSize + column] = block ? 65535 : 0;
    }
  }
  TextureFile file;
  file.pixels.reset(pixels);
  file.width = kSize;
  file.height = kSize;
  file.channels = 1;
  file.pixelChannels = 1;
  file.bitsPerChannel = 16;
  file.name = "heightmap";
  return file;
}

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
    auto frame = test::beginFrame(context());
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

  // Two cascades drawn: the lookup ends where the second one does.
  shadowMap->setCascadeCount(2);
  shadowFrame(scene);
  shadowMap->getLightSpaceBuffer()->getData(&block, sizeof(block));
  EXPECT_EQ(block.splits, glm::vec4(20.0f, 70.0f, 70.0f, 0.0f));
}

// A block of ground between the sun and the camera's view shades the ground
// behind it, and the ground beside its shadow stays lit. The sun is low in the
// south (towards -z), shining north.
// - A hill behind the camera: outside the camera's view, but inside the light
//   boxes of the cascades that cover that ground, so its patches must reach
//   the shadow map.
// - A ridge at the world's southern edge: its sunward side lies outside the
//   world, so only its northern face, turned away from the sun, stands
//   between the sun and the ground north of it (light that would pass below
//   the ridge's top comes through the ridge itself).
TEST_F(ShadowMapTest, GroundBetweenTheSunAndTheViewShadesIt) {
  struct Case {
    const char* name;
    glm::vec4 block; // x0, x1, z0, z1
    glm::vec3 eye;
    glm::vec3 centre;
    std::vector<glm::vec3> shadowed;
    glm::vec3 lit;
  };
  const Case cases[] = {
      {"hill behind the camera", {-25.0f, 25.0f, -115.0f, -90.0f}, {0.0f, 15.0f, -70.0f}, {0.0f, 0.0f, -30.0f},
       {{0.0f, 0.0f, -40.0f}, {0.0f, 0.0f, -10.0f}}, {45.0f, 0.0f, -10.0f}},
      {"ridge at the world's edge", {-25.0f, 25.0f, -160.0f, -142.0f}, {0.0f, 20.0f, -60.0f}, {0.0f, 0.0f, -115.0f},
       {{0.0f, 0.0f, -118.0f}, {0.0f, 0.0f, -105.0f}}, {60.0f, 0.0f, -110.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene(sEnvironment->context);
    ShadowMap* shadowMap = scene.getShadowMap();
    ASSERT_NE(shadowMap, nullptr);
    Terrain terrain(sEnvironment->context, scene.getDescriptor(),
                    groundWithBlock(c.block.x, c.block.y, c.block.z, c.block.w));
    scene.setTerrain(&terrain);
    terrain.setTessellationFactor(1.0f);
    shadowMap->createTerrainShadowPipeline(terrain.getDescriptor());
    scene.setSunAngles(0.0f, 25.0f);
    scene.setCamera(std::make_unique<FixedCamera>(c.eye, c.centre));
    shadowFrame(scene);

    const std::vector<uint8_t> bytes = shadowDepths(scene);
    for (const glm::vec3& ground : c.shadowed) {
      const auto [stored, own] = storedAndOwnDepth(scene, bytes, ground);
      EXPECT_LT(stored, own - 0.02f) << "no caster stored before the ground at z = " << ground.z;
    }
    const auto [stored, own] = storedAndOwnDepth(scene, bytes, c.lit);
    EXPECT_GT(stored, own - 0.01f) << "the ground beside the shadow is shadowed";
  }
}

} // namespace
} // namespace ovra
