/*
 * Checks how arrow key events become a steering angle and a wheel speed. Hand-made SDL events are
 * fed to a fresh DriveKeys, which remembers which arrows are held, and the two outputs are then
 * read from that state. The parameterised test covers combinations of held keys, and the tests
 * after it cover repeats, releases and unrelated events. No window or SDL initialisation is
 * needed, because the events never pass through SDL's queue.
 */
#include <gtest/gtest.h>

#include "game/input/DriveKeys.hpp"

using namespace tarvik;

namespace {

SDL_Event keyEvent(SDL_EventType type, SDL_Keycode key, bool repeat = false) {
  SDL_Event event{};
  event.type = type;
  event.key.key = key;
  // Derived from the type, so the event's two ways of saying pressed or released agree.
  event.key.down = type == SDL_EVENT_KEY_DOWN;
  event.key.repeat = repeat;
  return event;
}

struct HeldKeysCase {
  // Becomes part of the test's name, so googletest needs it to be unique and free of spaces.
  const char* name;
  std::vector<SDL_Keycode> held;
  float steerAngle;
  float wheelSpeed;
};

class DriveKeysHeld : public testing::TestWithParam<HeldKeysCase> {};

TEST_P(DriveKeysHeld, GiveSteeringAndWheelSpeed) {
  DriveKeys keys;
  // Keys go down in the listed order. Right is pressed before Left in the case with both and still
  // wins, so the result is not simply the latest key.
  for (SDL_Keycode key : GetParam().held) {
    keys.onEvent(keyEvent(SDL_EVENT_KEY_DOWN, key));
  }
  EXPECT_FLOAT_EQ(keys.steerAngle(), GetParam().steerAngle);
  EXPECT_FLOAT_EQ(keys.wheelSpeed(), GetParam().wheelSpeed);
}

// Written out rather than taken from DriveKeys, so a changed constant there fails these tests. The
// values are pi / 4 and 10 pi.
constexpr float kSteer = 0.785398f;
constexpr float kSpeed = 31.41593f;

INSTANTIATE_TEST_SUITE_P(
    Combinations, DriveKeysHeld,
    testing::Values(HeldKeysCase{"None", {}, 0.0f, 0.0f}, HeldKeysCase{"Up", {SDLK_UP}, 0.0f, kSpeed},
                    HeldKeysCase{"Down", {SDLK_DOWN}, 0.0f, -kSpeed}, HeldKeysCase{"Left", {SDLK_LEFT}, kSteer, 0.0f},
                    HeldKeysCase{"Right", {SDLK_RIGHT}, -kSteer, 0.0f},
                    HeldKeysCase{"LeftAndRightSteersRight", {SDLK_RIGHT, SDLK_LEFT}, -kSteer, 0.0f},
                    HeldKeysCase{"UpAndDownDrivesBack", {SDLK_UP, SDLK_DOWN}, 0.0f, -kSpeed},
                    HeldKeysCase{"UpAndLeft", {SDLK_UP, SDLK_LEFT}, kSteer, kSpeed},
                    HeldKeysCase{"OtherKeysIgnored", {SDLK_W, SDLK_SPACE, SDLK_A}, 0.0f, 0.0f}),
    [](const testing::TestParamInfo<HeldKeysCase>& info) { return info.param.name; });

TEST(DriveKeys, RepeatedKeyDownChangesNothingAndKeyUpAlwaysClears) {
  DriveKeys keys;
  // Sent before a real press, so a repeat that did set the key would show.
  keys.onEvent(keyEvent(SDL_EVENT_KEY_DOWN, SDLK_UP, true));
  EXPECT_FALSE(keys.keyUp) << "an auto-repeat is not a press";

  keys.onEvent(keyEvent(SDL_EVENT_KEY_DOWN, SDLK_UP));
  keys.onEvent(keyEvent(SDL_EVENT_KEY_DOWN, SDLK_UP)); // the scene hands every event on twice
  EXPECT_TRUE(keys.keyUp);

  keys.onEvent(keyEvent(SDL_EVENT_KEY_UP, SDLK_UP, true));
  EXPECT_FALSE(keys.keyUp) << "a release clears whatever its repeat flag says";
  keys.onEvent(keyEvent(SDL_EVENT_KEY_UP, SDLK_UP));
  EXPECT_FALSE(keys.keyUp);
}

TEST(DriveKeys, ReleasingOneKeyKeepsTheOthers) {
  DriveKeys keys;
  for (SDL_Keycode key : {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT}) {
    keys.onEvent(keyEvent(SDL_EVENT_KEY_DOWN, key));
  }
  // Down and Right win over their opposites while held, so releasing them must let the still-held
  // Up and Left take effect: +kSteer and +kSpeed.
  keys.onEvent(keyEvent(SDL_EVENT_KEY_UP, SDLK_DOWN));
  keys.onEvent(keyEvent(SDL_EVENT_KEY_UP, SDLK_RIGHT));
  EXPECT_TRUE(keys.keyUp);
  EXPECT_TRUE(keys.keyLeft);
  EXPECT_FLOAT_EQ(keys.steerAngle(), kSteer);
  EXPECT_FLOAT_EQ(keys.wheelSpeed(), kSpeed);
}

TEST(DriveKeys, EventsOtherThanKeysAreIgnored) {
  DriveKeys keys;
  SDL_Event motion{};
  motion.type = SDL_EVENT_MOUSE_MOTION;
  keys.onEvent(motion);
  EXPECT_FALSE(keys.keyUp || keys.keyDown || keys.keyLeft || keys.keyRight);
}

} // namespace
