/*
 * Checks the projection and view matrices against known values, then drives orbit and free cameras
 * with hand-built SDL events and reads back yaw, pitch, distance and position. The events go
 * straight to onEvent, so no window or event loop takes part. A drag or a wheel step shows in the
 * getters at once, while held keys and a moving target take effect in update. Angles are in
 * radians, and a dragged pixel turns the view by 0.005.
 */
#include <cmath>
#include <numbers>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "scene/FreeCamera.hpp"
#include "scene/OrbitCamera.hpp"

namespace ovra {
namespace {

constexpr float kHalfPi = std::numbers::pi_v<float> / 2.0f;

// The empty initialiser zeroes the fields not set here. The position matters on a press: an orbit
// drag measures its first motion from there.
SDL_Event mouseButton(Uint32 type, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  return e;
}
SDL_Event mouseMotion(float x, float y) {
  SDL_Event e{};
  e.type = SDL_EVENT_MOUSE_MOTION;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}
// Positive steps bring the orbit camera nearer, one unit of distance per step.
SDL_Event wheel(int steps) {
  SDL_Event e{};
  e.type = SDL_EVENT_MOUSE_WHEEL;
  e.wheel.y = static_cast<float>(steps);
  return e;
}
SDL_Event key(Uint32 type, SDL_Scancode scancode, bool repeat = false) {
  SDL_Event e{};
  e.type = type;
  e.key.scancode = scancode;
  e.key.repeat = repeat;
  return e;
}

void expectNear(const glm::vec3& a, const glm::vec3& b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// Vulkan's clip y points down, so the y scale is negative where OpenGL's would be positive. The -1
// in column 2, row 3 makes w equal to -z, since the view looks along -z.
TEST(Camera, ProjectionIsVulkanClipSpace) {
  const glm::mat4 p = vulkanPerspective(65.0f, 16.0f / 9.0f, 0.01f, 512.0f);
  const float t = std::tan(glm::radians(65.0f) * 0.5f);
  EXPECT_NEAR(p[0][0], 1.0f / (16.0f / 9.0f * t), 1e-5f);
  EXPECT_NEAR(p[1][1], -1.0f / t, 1e-5f);
  EXPECT_LT(p[1][1], 0.0f);
  EXPECT_EQ(p[2][3], -1.0f);
  // A point on the near plane maps to depth 0, one on the far plane to 1.
  const glm::vec4 nearPoint = p * glm::vec4(0, 0, -0.01f, 1);
  const glm::vec4 farPoint = p * glm::vec4(0, 0, -512.0f, 1);
  EXPECT_NEAR(nearPoint.z / nearPoint.w, 0.0f, 1e-5f);
  EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f, 1e-5f);
}

// lookAt is given no up vector; matching a reference built with +y shows that it takes +y as up.
// glm indexes a matrix by column first, then row.
TEST(Camera, LookAtMatchesTheRightHandedStandard) {
  const glm::vec3 eye(3, 4, 5), centre(-1, 0, 2);
  const glm::mat4 ours = lookAt(eye, centre);
  const glm::mat4 reference = glm::lookAtRH(eye, centre, glm::vec3(0, 1, 0));
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      EXPECT_NEAR(ours[c][r], reference[c][r], 1e-5f);
    }
  }
}

// At yaw pi/2 the z part of the orbit offset, -cos yaw, vanishes, which leaves the distance of 15
// split between x and y by the pitch.
TEST(OrbitCamera, StartsOnThePlusXSideRaisedByThePitch) {
  OrbitCamera camera(16.0f / 9.0f, 65.0f, 0.01f, 512.0f, 15.0f, kHalfPi, 0.5f);
  expectNear(camera.getPosition(), {15.0f * std::cos(0.5f), 15.0f * std::sin(0.5f), 0.0f});
  // The argument becomes the camera's aspect, replacing the 16/9 it was built with.
  const CameraUniform u = camera.getCameraUniform(2.0f);
  EXPECT_EQ(camera.getAspect(), 2.0f);
  EXPECT_EQ(u.position, glm::vec4(camera.getPosition(), 1.0f));
  EXPECT_EQ(u.near, 0.01f);
  EXPECT_EQ(u.far, 512.0f);
  const glm::mat4 identity = u.view * u.inverseView;
  EXPECT_NEAR(identity[3][0], 0.0f, 1e-4f);
  EXPECT_NEAR(identity[0][0], 1.0f, 1e-4f);
}

// Two steps take 15 to 13. The twenty double steps after that would end at -27 without the lower
// limit, with the eye on the far side of its target.
TEST(OrbitCamera, WheelAndDistanceClamps) {
  OrbitCamera camera(1.0f, 65.0f, 0.01f, 512.0f, 15.0f, 0.0f, 0.0f);
  camera.onEvent(wheel(2));
  EXPECT_EQ(camera.getDistance(), 13.0f);
  expectNear(camera.getPosition(), {0.0f, 0.0f, -13.0f});
  for (int i = 0; i < 20; ++i) {
    camera.onEvent(wheel(2));
  }
  EXPECT_EQ(camera.getDistance(), OrbitCamera::kMinDistance);
  camera.onEvent(wheel(-500));
  EXPECT_EQ(camera.getDistance(), OrbitCamera::kMaxDistance);
  camera.setDistance(1.0f);
  EXPECT_EQ(camera.getDistance(), 3.0f);
  camera.setDistance(500.0f);
  EXPECT_EQ(camera.getDistance(), 100.0f);
}

// The press at x = 100 is where the drag starts, so moving to 300 turns 200 * 0.005 = 1 radian.
// Moving on to 100300 adds 100000 * 0.005 = 500, hence 501.
TEST(OrbitCamera, DragTurnsAndPitchStopsShortOfVertical) {
  OrbitCamera camera(1.0f, 65.0f, 0.01f, 512.0f, 15.0f, 0.0f, 0.0f);
  camera.onEvent(mouseMotion(500, 500)); // not dragging: ignored
  EXPECT_EQ(camera.getYaw(), 0.0f);
  camera.onEvent(mouseButton(SDL_EVENT_MOUSE_BUTTON_DOWN, 100, 100));
  camera.onEvent(mouseMotion(300, 100));
  EXPECT_NEAR(camera.getYaw(), 1.0f, 1e-6f);
  camera.onEvent(mouseMotion(300, -100000));
  EXPECT_EQ(camera.getPitch(), OrbitCamera::kMaxPitch);
  camera.onEvent(mouseMotion(300, 100000));
  EXPECT_EQ(camera.getPitch(), -OrbitCamera::kMaxPitch);
  camera.onEvent(mouseMotion(100300, 100000)); // yaw is not wrapped
  EXPECT_NEAR(camera.getYaw(), 501.0f, 1e-3f);
  camera.onEvent(mouseButton(SDL_EVENT_MOUSE_BUTTON_UP, 0, 0));
  camera.onEvent(mouseMotion(0, 0));
  EXPECT_NEAR(camera.getYaw(), 501.0f, 1e-3f);
}

// The lambda reads target by reference when called, so the new value reaches the camera at the
// next update. With yaw and pitch 0 the eye is offset by -10 along z: 5 - 10 = -5.
TEST(OrbitCamera, FollowsTheTargetProviderOnUpdate) {
  OrbitCamera camera(1.0f, 65.0f, 0.01f, 512.0f, 10.0f, 0.0f, 0.0f);
  glm::vec3 target(5, 1, 5);
  camera.mTargetProvider = [&] { return target; };
  camera.update(0.016f);
  expectNear(camera.getPosition(), {5, 1, -5});
  target = {0, 0, 0};
  camera.update(0.016f);
  expectNear(camera.getPosition(), {0, 0, -10});
}

class FreeCameraTest : public ::testing::Test {
protected:
  // sMouseLook is static and outlives a camera, so a test that ends with the button down would
  // leave it set for the next one.
  void SetUp() override { FreeCamera::sMouseLook = false; }
  void TearDown() override { FreeCamera::sMouseLook = false; }
  FreeCamera camera{1.0f, 65.0f, 0.01f, 512.0f};
};

TEST_F(FreeCameraTest, KeysMoveAtFifteenUnitsPerSecondIgnoringPitch) {
  struct Case {
    std::vector<SDL_Scancode> keys;
    glm::vec3 moved;
  };
  const Case cases[] = {
      {{SDL_SCANCODE_W, SDL_SCANCODE_D}, {15, 0, -15}},
      {{SDL_SCANCODE_W, SDL_SCANCODE_S}, {0, 0, 0}},
      {{SDL_SCANCODE_E}, {0, 15, 0}},
      {{SDL_SCANCODE_Q}, {0, -15, 0}},
      {{SDL_SCANCODE_S}, {0, 0, 15}},
  };
  for (const auto& c : cases) {
    // A fresh camera per case, so that keys still held from one do not move the next.
    FreeCamera free(1.0f, 65.0f, 0.01f, 512.0f);
    free.setPitch(1.2f);
    free.setPosition({0, 0, 0});
    for (auto k : c.keys) {
      free.onEvent(key(SDL_EVENT_KEY_DOWN, k));
    }
    // Ten steps of 0.1 s make one second, so the distance moved equals the speed. W with D gives
    // 15 on both axes: a diagonal is not scaled down to 15 overall.
    for (int i = 0; i < 10; ++i) {
      free.update(0.1f);
    }
    expectNear(free.getPosition(), c.moved);
  }
}

TEST_F(FreeCameraTest, RepeatsAreIgnoredAndKeyUpClears) {
  camera.onEvent(key(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_W, /*repeat=*/true));
  camera.update(1.0f);
  expectNear(camera.getPosition(), {0, 0, 0});
  // The key goes down and up again before an update, so no time passes with it held.
  camera.onEvent(key(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_W));
  camera.onEvent(key(SDL_EVENT_KEY_UP, SDL_SCANCODE_W));
  camera.update(1.0f);
  expectNear(camera.getPosition(), {0, 0, 0});
}

TEST_F(FreeCameraTest, MotionWithoutTheButtonStillTracksTheMouse) {
  camera.onEvent(mouseMotion(400, 300));
  EXPECT_EQ(camera.getYaw(), 0.0f);
  camera.onEvent(mouseButton(SDL_EVENT_MOUSE_BUTTON_DOWN, 400, 300));
  EXPECT_TRUE(FreeCamera::sMouseLook);
  camera.onEvent(mouseMotion(410, 300)); // 10 pixels from the last seen position
  EXPECT_NEAR(camera.getYaw(), 0.05f, 1e-6f);
  camera.onEvent(mouseMotion(410, -1e6f));
  EXPECT_EQ(camera.getPitch(), FreeCamera::kMaxPitch);
  // The flag is shared by every free camera.
  FreeCamera other(1.0f, 65.0f, 0.01f, 512.0f);
  // This camera never saw the press, yet its release ends mouse look for both.
  other.onEvent(mouseButton(SDL_EVENT_MOUSE_BUTTON_UP, 0, 0));
  EXPECT_FALSE(FreeCamera::sMouseLook);
}

} // namespace
} // namespace ovra
