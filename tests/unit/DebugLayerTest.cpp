/*
 * Checks the values that the debug views and camera controls depend on. An orbit camera's uniform
 * is turned into a free camera pose, a free camera is built from that pose, and the two uniforms
 * are compared. The remaining tests pin down the debug mode names, the colour derived from an
 * object's draw numbers, the byte layout of the push block and the limits of the sliders. No GPU
 * device is created; plain values are compared throughout.
 */
#include <cstddef>

#include <gtest/gtest.h>

#include "scene/FreeCamera.hpp"
#include "scene/OrbitCamera.hpp"
#include "ui/DebugLayer.hpp"

namespace ovra {
namespace {

// glm matrices are indexed column first, so a[c][r] is row r of column c, and a failure names that
// entry.
void expectNear(const glm::mat4& a, const glm::mat4& b, float tolerance) {
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      EXPECT_NEAR(a[c][r], b[c][r], tolerance) << "column " << c << " row " << r;
    }
  }
}

// The free camera made by the toggle must show the same picture as the orbit
// camera it replaces, from any orbit angle.
TEST(FreeCameraPose, FreeCameraStartsWhereTheOrbitCameraLooksFrom) {
  struct Case {
    float yaw, pitch, distance;
  };
  // The angles cover both signs and a pitch of 1.52, just short of straight up or down (1.5708),
  // where a yaw recovered from the view direction is least stable.
  for (const Case& c : {Case{1.5707964f, 0.5f, 15.0f}, Case{-2.5f, -0.3f, 40.0f}, Case{0.0f, 1.52f, 3.0f},
                        Case{3.1f, 0.0f, 100.0f}}) {
    OrbitCamera orbit(16.0f / 9.0f, 65.0f, 0.01f, 512.0f, c.distance, c.yaw, c.pitch);
    // The target is away from the origin, so a pose that left it out would not match.
    orbit.mTargetProvider = [] { return glm::vec3(-7.5f, 12.5f, -70.0f); };
    orbit.update(0.016f);
    const CameraUniform before = orbit.getCameraUniform();

    const FreeCameraPose pose = freeCameraPoseFrom(before);
    EXPECT_NEAR(pose.fovDegrees, 65.0f, 1e-3f);
    // The near and far planes come from the old uniform; the pose supplies the field of view,
    // angles and position.
    FreeCamera free(16.0f / 9.0f, pose.fovDegrees, before.near, before.far);
    free.setYaw(pose.yaw);
    free.setPitch(pose.pitch);
    free.setPosition(pose.position);
    const CameraUniform after = free.getCameraUniform();

    // The position must survive exactly, while the matrices are rebuilt from angles and get a
    // small tolerance.
    EXPECT_EQ(glm::vec3(after.position), glm::vec3(before.position));
    expectNear(after.view, before.view, 1e-4f);
    expectNear(after.projection, before.projection, 1e-4f);
    EXPECT_EQ(after.near, before.near);
    EXPECT_EQ(after.far, before.far);
  }
}

TEST(DebugModeName, NamesEveryViewAndUnknownOtherwise) {
  const std::pair<int32_t, std::string_view> cases[] = {{0, "ObjIndex"}, {1, "Normal"}, {2, "UV"},
                                                        {3, "Wireframe"}, {4, "Game"},  {5, "Depth"},
                                                        {6, "Unknown"},  {-1, "Unknown"}};
  for (const auto& [mode, name] : cases) {
    EXPECT_EQ(debugModeName(mode), name) << mode;
  }
}

TEST(ObjectColor, TopTwentyFourBitsOfEachDrawInBlueGreenRedOrder) {
  // Each number loses its low 8 bits and is divided by 2^24: 0x80000000 becomes 8388608, and
  // 8388608 / 16777216 is 0.5.
  const glm::vec4 color = objectColor(0xFFFFFFFFu, 0x000000FFu, 0x80000000u);
  EXPECT_FLOAT_EQ(color.b, 16777215.0f / 16777216.0f); // below 1 even for the largest draw
  EXPECT_EQ(color.g, 0.0f);                            // the low byte is dropped
  EXPECT_EQ(color.r, 0.5f);
  EXPECT_EQ(color.a, 1.0f);
}

// The colour takes bytes 64 to 79, then two 4-byte values end the block at 88. A reordered member
// or added padding would make the shader read the wrong bytes.
TEST(DebugPush, MatchesTheShadersBlock) {
  EXPECT_EQ(sizeof(DebugPush), 88u);
  EXPECT_EQ(offsetof(DebugPush, color), 64u);
  EXPECT_EQ(offsetof(DebugPush, mode), 80u);
  EXPECT_EQ(offsetof(DebugPush, objectIndex), 84u);
}

// The distance slider writes straight into the orbit camera, so its range
// must be the one the camera accepts.
TEST(DebugLayerOptions, DistanceSliderCoversExactlyTheOrbitCamerasRange) {
  EXPECT_EQ(DebugLayer::kMinOrbitDistance, OrbitCamera::kMinDistance);
  EXPECT_EQ(DebugLayer::kMaxOrbitDistance, OrbitCamera::kMaxDistance);
  EXPECT_GT(DebugLayer::kMinTessellationFactor, 0.0f);
  EXPECT_GT(DebugLayer::kMinEdgeThreshold, 0.0f);
}

} // namespace
} // namespace ovra
