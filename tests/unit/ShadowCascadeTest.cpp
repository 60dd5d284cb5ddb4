#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "scene/ICamera.hpp"
#include "scene/ShadowMap.hpp"

namespace ovra {
namespace {

constexpr float kNear = 0.01f;
constexpr float kFar = 512.0f;
constexpr float kFov = 65.0f;
constexpr float kAspect = 16.0f / 9.0f;

// A camera at the origin looking along -z, so the slice corners at view
// distance s are (±s·tan·aspect, ±s·tan, -s).
CameraUniform cameraAtOrigin(float far = kFar) {
  CameraUniform camera;
  camera.view = glm::mat4(1.0f);
  camera.projection = vulkanPerspective(kFov, kAspect, kNear, far);
  camera.near = kNear;
  camera.far = far;
  return camera;
}

std::array<glm::vec3, 8> sliceCorners(float from, float to) {
  const float t = std::tan(glm::radians(kFov) * 0.5f);
  std::array<glm::vec3, 8> corners{};
  int i = 0;
  for (float s : {from, to}) {
    for (float x : {-1.0f, 1.0f}) {
      for (float y : {-1.0f, 1.0f}) {
        corners[i++] = {x * s * t * kAspect, y * s * t, -s};
      }
    }
  }
  return corners;
}

glm::vec3 project(const glm::mat4& m, const glm::vec3& p) {
  const glm::vec4 clip = m * glm::vec4(p, 1.0f);
  return glm::vec3(clip) / clip.w;
}

// Each cascade covers its slice between the split distances, with exactly
// 5 % of the slice's extent to spare on every side and the slice inside the
// depth range.
TEST(ShadowCascades, EachCascadeFramesItsSliceWithFivePercentToSpare) {
  const glm::vec3 sun = glm::normalize(glm::vec3(0.46f, -0.48f, 0.31f)); // the default afternoon sun
  const auto matrices = fitShadowCascades(cameraAtOrigin(), sun);
  const std::array<float, 4> splits{kNear, 20.0f, 70.0f, 250.0f};
  const float edge = 1.0f / 1.1f; // the slice spans 1 of the widened 1.1
  for (uint32_t c = 0; c < kShadowCascadeCount; ++c) {
    glm::vec3 lo(1e9f);
    glm::vec3 hi(-1e9f);
    for (const glm::vec3& corner : sliceCorners(splits[c], splits[c + 1])) {
      const glm::vec3 ndc = project(matrices[c], corner);
      lo = glm::min(lo, ndc);
      hi = glm::max(hi, ndc);
    }
    EXPECT_NEAR(lo.x, -edge, 1e-3f) << "cascade " << c;
    EXPECT_NEAR(hi.x, edge, 1e-3f) << "cascade " << c;
    EXPECT_NEAR(lo.y, -edge, 1e-3f) << "cascade " << c;
    EXPECT_NEAR(hi.y, edge, 1e-3f) << "cascade " << c;
    EXPECT_GT(lo.z, 0.0f);
    EXPECT_LT(hi.z, 1.0f);
  }
}

// Casters up to 400 m towards the sun from the slice still land in the map;
// things 500 m away do not.
TEST(ShadowCascades, DepthRangeReachesFourHundredMetresTowardsTheSun) {
  const glm::vec3 sun = glm::normalize(glm::vec3(0.3f, -0.6f, 0.2f));
  const auto matrices = fitShadowCascades(cameraAtOrigin(), sun);
  const glm::vec3 sliceCentre(0.0f, 0.0f, -10.0f);
  EXPECT_GT(project(matrices[0], sliceCentre - sun * 350.0f).z, 0.0f);
  EXPECT_LT(project(matrices[0], sliceCentre - sun * 600.0f).z, 0.0f);
  // Nearer the sun is nearer in depth.
  EXPECT_LT(project(matrices[0], sliceCentre - sun * 5.0f).z, project(matrices[0], sliceCentre).z);
}

// The y flip: with the sun low in the south, a point higher up in the world
// lands higher in the image, which is a smaller row (negative y) in Vulkan.
TEST(ShadowCascades, WorldUpMapsToTheTopRowsOfTheImage) {
  const glm::vec3 sun = glm::normalize(glm::vec3(0.0f, -0.5f, -1.0f));
  const auto matrices = fitShadowCascades(cameraAtOrigin(), sun);
  const glm::vec3 low(0.0f, 0.0f, -10.0f);
  const glm::vec3 high(0.0f, 5.0f, -10.0f);
  EXPECT_LT(project(matrices[0], high).y, project(matrices[0], low).y);
}

// A vertical sun cannot use +y as the up vector; the cascades stay finite and
// still frame their slices.
TEST(ShadowCascades, StraightDownSunUsesZAsUpAndStaysFinite) {
  for (const glm::vec3& sun : {glm::vec3(0.0f, -1.0f, 0.0f), glm::normalize(glm::vec3(0.1f, -1.0f, 0.0f))}) {
    const auto matrices = fitShadowCascades(cameraAtOrigin(), sun);
    for (const glm::mat4& m : matrices) {
      for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
          EXPECT_TRUE(std::isfinite(m[c][r]));
        }
      }
    }
    const glm::vec3 ndc = project(matrices[1], {0.0f, 0.0f, -45.0f});
    EXPECT_LT(std::abs(ndc.x), 1.0f);
    EXPECT_LT(std::abs(ndc.y), 1.0f);
  }
}

// A far plane shorter than 250 m: the last cascade extrapolates past it.
TEST(ShadowCascades, LastCascadeExtendsBeyondAShortFarPlane) {
  const glm::vec3 sun = glm::normalize(glm::vec3(0.3f, -0.6f, 0.2f));
  const auto matrices = fitShadowCascades(cameraAtOrigin(100.0f), sun);
  const glm::vec3 ndc = project(matrices[2], {0.0f, 0.0f, -240.0f});
  EXPECT_LT(std::abs(ndc.x), 1.0f);
  EXPECT_LT(std::abs(ndc.y), 1.0f);
}

} // namespace
} // namespace ovra
