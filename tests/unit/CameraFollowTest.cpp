#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "scene/CameraFollow.hpp"
#include "scene/OrbitCamera.hpp"

namespace ovra {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

TEST(CameraFollow, YawBehindPutsTheCameraOppositeTheNose) {
  struct Case {
    glm::vec3 forward;
    float yaw;
  };
  // The orbit offset is (sin yaw, ., -cos yaw): behind a car heading +z the
  // camera sits on -z, at yaw 0.
  const Case cases[] = {
      {{0, 0, 1}, 0.0f},
      {{1, 0, 0}, -kPi / 2},
      {{-1, 0, 0}, kPi / 2},
      {{0, 0, -1}, kPi},
      {{0, -0.5f, 2}, 0.0f}, // nose down a slope: only the horizontal part counts
  };
  for (const Case& c : cases) {
    const auto yaw = CameraFollow::yawBehind(c.forward);
    ASSERT_TRUE(yaw.has_value());
    // Compare directions, not angles: pi and -pi are the same yaw.
    EXPECT_NEAR(std::sin(*yaw), std::sin(c.yaw), 1e-5f);
    EXPECT_NEAR(std::cos(*yaw), std::cos(c.yaw), 1e-5f);
  }
  EXPECT_FALSE(CameraFollow::yawBehind({0, 1, 0}).has_value());
  EXPECT_FALSE(CameraFollow::yawBehind({0.01f, -1, 0}).has_value());
  EXPECT_FALSE(CameraFollow::yawBehind({0, 0, 0}).has_value());
}

TEST(CameraFollow, FollowYawClosesTheGapTheShortWayRound) {
  // One second closes all but e^-rate of the gap, whatever the step size.
  float stepped = 0.0f;
  for (int i = 0; i < 60; ++i) {
    stepped = CameraFollow::followYaw(stepped, 1.0f, 1.0f / 60.0f);
  }
  const float remaining = std::exp(-CameraFollow::kFollowRate);
  EXPECT_NEAR(stepped, 1.0f - remaining, 1e-4f);
  EXPECT_NEAR(CameraFollow::followYaw(0.0f, 1.0f, 1.0f), 1.0f - remaining, 1e-5f);

  // Across the seam: from just below pi to just above -pi is a small turn
  // forwards, and the yaw keeps growing instead of jumping back a full turn.
  const float across = CameraFollow::followYaw(kPi - 0.1f, -kPi + 0.1f, 10.0f);
  EXPECT_NEAR(across, kPi + 0.1f, 1e-3f);
  // An unwrapped yaw many turns along still turns the short way.
  const float wound = 6 * kPi + 0.2f;
  EXPECT_NEAR(CameraFollow::followYaw(wound, 0.0f, 10.0f), 6 * kPi, 1e-3f);

  // No time, no turn; a negative time is none.
  EXPECT_EQ(CameraFollow::followYaw(0.5f, 2.0f, 0.0f), 0.5f);
  EXPECT_EQ(CameraFollow::followYaw(0.5f, 2.0f, -1.0f), 0.5f);
}

TEST(CameraFollow, KeepClearLiftsOnlyAnEyeTooLow) {
  struct Case {
    float eyeHeight;
    float ground;
    float expected;
  };
  const Case cases[] = {
      {10.0f, 2.0f, 10.0f},                             // well above: untouched
      {2.0f + CameraFollow::kClearance, 2.0f, 3.0f},    // exactly at the clearance
      {2.5f, 2.0f, 2.0f + CameraFollow::kClearance},    // too close above
      {-4.0f, 2.0f, 2.0f + CameraFollow::kClearance},   // inside the hill
  };
  for (const Case& c : cases) {
    const glm::vec3 eye = CameraFollow::keepClear({3.0f, c.eyeHeight, -7.0f}, c.ground);
    EXPECT_FLOAT_EQ(eye.y, c.expected) << c.eyeHeight << " over " << c.ground;
    EXPECT_EQ(eye.x, 3.0f);
    EXPECT_EQ(eye.z, -7.0f);
  }
}

// The orbit camera with the game's providers: the default camera, a hill and
// a car heading somewhere else.
class FollowingOrbit : public ::testing::Test {
protected:
  FollowingOrbit() : camera(16.0f / 9.0f, 65.0f, 0.01f, 512.0f, 15.0f, kPi / 2, 0.5f) {
    camera.mTargetProvider = [this] { return target; };
    camera.mHeadingProvider = [this] { return heading; };
    camera.mGroundHeightProvider = [this](float, float) { return ground; };
  }

  OrbitCamera camera;
  glm::vec3 target{0.0f, 5.0f, 0.0f};
  glm::vec3 heading{0.0f, 0.0f, 1.0f};
  float ground = 0.0f;
};

TEST_F(FollowingOrbit, OrbitCameraKeepsItsYawAndRisesOutOfAHill) {
  camera.update(1.0f);
  EXPECT_FLOAT_EQ(camera.getYaw(), kPi / 2); // not chasing: the heading is ignored
  const glm::vec3 free = camera.getPosition();
  EXPECT_NEAR(free.y, 5.0f + 15.0f * std::sin(0.5f), 1e-4f);

  ground = 20.0f; // the eye would be inside the hill
  camera.update(0.0f);
  EXPECT_FLOAT_EQ(camera.getPosition().y, 20.0f + CameraFollow::kClearance);
  EXPECT_FLOAT_EQ(camera.getPosition().x, free.x);
  // It still looks at the car: the target is straight ahead in view space.
  const glm::vec4 seen = camera.getView() * glm::vec4(target, 1.0f);
  EXPECT_NEAR(seen.x, 0.0f, 1e-3f);
  EXPECT_NEAR(seen.y, 0.0f, 1e-3f);
  EXPECT_LT(seen.z, 0.0f);
}

TEST_F(FollowingOrbit, ChaseCameraSwingsBehindButADragHoldsIt) {
  camera.setChase(true);
  for (int i = 0; i < 180; ++i) {
    camera.update(1.0f / 60.0f);
  }
  // Heading +z: behind is yaw 0, reached within a few seconds.
  EXPECT_NEAR(camera.getYaw(), 0.0f, 0.01f);
  EXPECT_LT(camera.getPosition().z, target.z);

  const float behind = camera.getYaw();
  SDL_Event press{};
  press.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
  press.button.button = SDL_BUTTON_LEFT;
  camera.onEvent(press);
  SDL_Event motion{};
  motion.type = SDL_EVENT_MOUSE_MOTION;
  motion.motion.x = 200.0f;
  camera.onEvent(motion);
  const float dragged = camera.getYaw();
  EXPECT_NEAR(dragged, behind + 1.0f, 1e-5f); // 200 px at 0.005 per pixel
  camera.update(1.0f);
  EXPECT_EQ(camera.getYaw(), dragged); // held while the button is down

  SDL_Event release = press;
  release.type = SDL_EVENT_MOUSE_BUTTON_UP;
  camera.onEvent(release);
  camera.update(1.0f);
  EXPECT_LT(camera.getYaw(), dragged); // swinging back once released

  camera.setChase(false);
  const float parked = camera.getYaw();
  camera.update(1.0f);
  EXPECT_EQ(camera.getYaw(), parked);
}

} // namespace
} // namespace ovra
