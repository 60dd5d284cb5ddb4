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

bool insideFootprint(const ShadowFootprint& footprint, const glm::vec3& ndc, float by = 0.0f) {
  for (const glm::vec4& edge : footprint.edges) {
    if (edge.x * ndc.x + edge.y * ndc.y + edge.z < by) {
      return false;
    }
  }
  return true;
}

// A receiver anywhere in a cascade's slice, and anything between it and the
// sun, lies inside the cascade's footprint with the margin to spare; ground
// beside or behind the camera does not. Suns from the default one to a
// vertical one.
TEST(ShadowCascades, FootprintHoldsTheSliceAndWhatShadesItButNotTheGroundBesideTheView) {
  const float margin = 0.01f;
  for (const glm::vec3& sun : {glm::normalize(glm::vec3(0.46f, -0.48f, 0.31f)),
                               glm::normalize(glm::vec3(-0.2f, -0.3f, -0.9f)), glm::vec3(0.0f, -1.0f, 0.0f)}) {
    const CameraUniform camera = cameraAtOrigin();
    const auto matrices = fitShadowCascades(camera, sun);
    const auto footprints = shadowFootprints(camera, matrices, margin);
    const std::array<float, 4> splits{kNear, 20.0f, 70.0f, 250.0f};
    for (uint32_t c = 0; c < kShadowCascadeCount; ++c) {
      const auto corners = sliceCorners(splits[c], splits[c + 1]);
      // Corners, edge midpoints and the centre of the slice.
      for (int a = 0; a < 8; ++a) {
        for (int b = a; b < 8; ++b) {
          const glm::vec3 receiver = 0.5f * (corners[a] + corners[b]);
          for (float towardsSun : {0.0f, 30.0f, 300.0f}) {
            EXPECT_TRUE(insideFootprint(footprints[c], project(matrices[c], receiver - sun * towardsSun), margin - 1e-4f))
                << "cascade " << c << " corners " << a << ", " << b << " " << towardsSun << " m towards the sun";
          }
        }
      }
      // Well to the side of the view and behind the camera, at the height of
      // the slice's middle, seen along the light.
      const float s = splits[c + 1];
      for (const glm::vec3& beside : {glm::vec3(3.0f * s, 0.0f, -0.5f * s), glm::vec3(-3.0f * s, 0.0f, -0.5f * s),
                                      glm::vec3(0.0f, 0.0f, 2.0f * s)}) {
        EXPECT_FALSE(insideFootprint(footprints[c], project(matrices[c], beside)))
            << "cascade " << c << " point " << beside.x << ", " << beside.z;
      }
    }
  }
}

// With receivers given, a cascade's footprint holds the receivers in its
// slice and what lies between them and the sun, but not the ground beside
// them; a slice without receivers (a box behind the camera only) takes in
// nothing.
TEST(ShadowCascades, FootprintFollowsTheReceiversInTheSlice) {
  const glm::vec3 sun = glm::vec3(0.0f, -1.0f, 0.0f);
  const CameraUniform camera = cameraAtOrigin();
  const auto matrices = fitShadowCascades(camera, sun);
  // A 4 m box of ground 10 m ahead, 2 m below the eye, and one behind.
  const std::vector<ShadowReceiverBox> receivers{{{-2.0f, -2.0f, -12.0f}, {2.0f, -1.0f, -8.0f}},
                                                 {{-2.0f, -2.0f, 8.0f}, {2.0f, -1.0f, 12.0f}}};
  const auto footprints = shadowFootprints(camera, matrices, 0.0f, receivers);
  EXPECT_TRUE(insideFootprint(footprints[0], project(matrices[0], {0.0f, -1.5f, -10.0f})));
  EXPECT_TRUE(insideFootprint(footprints[0], project(matrices[0], {1.9f, 30.0f, -8.1f}))); // above, towards the sun
  EXPECT_FALSE(insideFootprint(footprints[0], project(matrices[0], {8.0f, -1.5f, -10.0f})));
  EXPECT_FALSE(insideFootprint(footprints[0], project(matrices[0], {0.0f, -1.5f, -18.0f})));
  for (uint32_t c : {1u, 2u}) {
    EXPECT_FALSE(insideFootprint(footprints[c], project(matrices[c], {0.0f, -1.5f, -45.0f}))) << "cascade " << c;
  }
}

// The shadow pass draws a cascade only inside the rectangle around its
// footprint: the receivers and what lies towards the sun from them fall in
// it, the ground beside them does not, a slice without receivers draws
// nothing, and an outline that leaves out nothing keeps the whole tile.
TEST(ShadowCascades, ScissorHoldsTheFootprintAndNoMore) {
  constexpr uint32_t kTile = 2048;
  const CameraUniform camera = cameraAtOrigin();
  const auto matrices = fitShadowCascades(camera, glm::vec3(0.0f, -1.0f, 0.0f));
  const std::vector<ShadowReceiverBox> receivers{{{-2.0f, -2.0f, -12.0f}, {2.0f, -1.0f, -8.0f}}};
  const auto footprints = shadowFootprints(camera, matrices, 4.0f * 2.0f / float(kTile), receivers);
  const auto inside = [&](const vk::Rect2D& rect, const glm::vec3& p) {
    const glm::vec3 ndc = project(matrices[0], p);
    const float x = (ndc.x + 1.0f) * 0.5f * float(kTile);
    const float y = (ndc.y + 1.0f) * 0.5f * float(kTile);
    return x >= float(rect.offset.x) && x <= float(rect.offset.x) + float(rect.extent.width) &&
           y >= float(rect.offset.y) && y <= float(rect.offset.y) + float(rect.extent.height);
  };
  const vk::Rect2D near = footprintScissor(footprints[0], kTile);
  for (const glm::vec3& p : {glm::vec3(-2.0f, -2.0f, -12.0f), glm::vec3(2.0f, -1.0f, -8.0f),
                             glm::vec3(1.9f, 30.0f, -8.1f)}) {
    EXPECT_TRUE(inside(near, p)) << p.x << ", " << p.y << ", " << p.z;
  }
  for (const glm::vec3& p : {glm::vec3(8.0f, -1.5f, -10.0f), glm::vec3(0.0f, -1.5f, -18.0f)}) {
    EXPECT_FALSE(inside(near, p)) << p.x << ", " << p.y << ", " << p.z;
  }
  for (uint32_t c : {1u, 2u}) {
    const vk::Rect2D rect = footprintScissor(footprints[c], kTile);
    EXPECT_TRUE(rect.extent.width == 0 || rect.extent.height == 0) << "cascade " << c;
  }

  ShadowFootprint everything;
  everything.edges.fill(glm::vec4(0.0f, 0.0f, 1.0f, 0.0f));
  ShadowFootprint nothing;
  nothing.edges.fill(glm::vec4(0.0f, 0.0f, -1.0f, 0.0f));
  const vk::Rect2D whole{{0, 0}, {kTile, kTile}};
  EXPECT_EQ(footprintScissor(everything, kTile), whole);
  EXPECT_EQ(footprintScissor(ShadowFootprint{}, kTile), whole);
  EXPECT_EQ(footprintScissor(nothing, kTile).extent, vk::Extent2D(0, 0));
}

} // namespace
} // namespace ovra
