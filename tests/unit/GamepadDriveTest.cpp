/*
 * Tests gamepad driving at two levels. The first tests call the pure functions that map stick and
 * trigger values to steering and wheel speed, merge them with the keyboard, and recognise events
 * that count as driving. The fixture then runs the whole path: a virtual SDL pad produces events,
 * the reader keeps the pad's state, the merged input drives the vehicle, and the physics steps.
 * Results are read back from the bodies' poses, so a break anywhere along that path shows up.
 */
#include <Jolt/Jolt.h>

#include <Jolt/Physics/Body/BodyCreationSettings.h>
#include <Jolt/Physics/Body/BodyInterface.h>
#include <Jolt/Physics/Collision/Shape/BoxShape.h>

#include <cmath>
#include <memory>

#include <SDL3/SDL_init.h>
#include <SDL3/SDL_joystick.h>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "../support/LogCapture.hpp"
#include "game/input/GamepadDrive.hpp"
#include "game/car/VehiclePhysics.hpp"
#include "physics/Layers.hpp"
#include "physics/Physics.hpp"

using namespace tarvik;

namespace {

using EAxis = JPH::SixDOFConstraintSettings::EAxis;

constexpr float kSteer = DriveKeys::kSteerAngle;
constexpr float kSpeed = DriveKeys::kWheelSpeed;
constexpr Sint16 kFull = 32767;
constexpr Sint16 kHalf = 16384;
// Slightly more than one half (about 0.500015), so the expected values use the exact ratio.
constexpr float kHalfShare = 16384.0f / 32767.0f;

struct PadCase {
  const char* name;
  Sint16 stickX, rightTrigger, leftTrigger;
  DriveInput expected;
};

TEST(PadDriveInput, StickSteersInProportionAndTriggersDriveAndBrake) {
  // Stick left is negative but steering left is positive, hence the swapped signs. The value
  // -32768 lies one beyond -32767 yet must not exceed full lock. Half travel gives 16384 / 32767
  // of the output, so the dead zone cuts off small values without rescaling the rest.
  const PadCase cases[] = {
      {"at rest", 0, 0, 0, {}},
      {"full left", -32768, 0, 0, {kSteer, 0.0f}},
      {"half left", -kHalf, 0, 0, {kHalfShare * kSteer, 0.0f}},
      {"full right", kFull, 0, 0, {-kSteer, 0.0f}},
      {"inside the stick's dead zone", 3000, 0, 0, {}},
      {"right trigger", 0, kFull, 0, {0.0f, kSpeed}},
      {"half right trigger", 0, kHalf, 0, {0.0f, kHalfShare * kSpeed}},
      {"left trigger", 0, 0, kFull, {0.0f, -kSpeed}},
      {"stronger trigger wins", 0, kFull, kHalf, {0.0f, kSpeed}},
      {"brake wins a tie", 0, kHalf, kHalf, {0.0f, -kHalfShare * kSpeed}},
      {"inside the trigger's dead zone", 0, 1000, 1000, {}},
  };
  for (const PadCase& c : cases) {
    const DriveInput input = padDriveInput(c.stickX, c.rightTrigger, c.leftTrigger);
    EXPECT_FLOAT_EQ(input.steerAngle, c.expected.steerAngle) << c.name;
    EXPECT_FLOAT_EQ(input.wheelSpeed, c.expected.wheelSpeed) << c.name;
  }
}

// Steering and speed are compared separately by size, so the result can take one from the keys and
// the other from the pad.
TEST(StrongerInput, TheInputFurtherFromZeroWinsOnEachAxisTheKeysOnATie) {
  const DriveInput none{};
  const DriveInput keysLeftUp{kSteer, kSpeed};
  EXPECT_EQ(strongerInput(none, none), none);
  EXPECT_EQ(strongerInput(keysLeftUp, none), keysLeftUp);
  EXPECT_EQ(strongerInput(none, DriveInput{-0.3f, 10.0f}), (DriveInput{-0.3f, 10.0f}));
  // Keys at full lock beat a half stick the other way; a full reverse
  // trigger ties with Up, and the keyboard keeps it.
  EXPECT_EQ(strongerInput(keysLeftUp, DriveInput{-0.4f, -kSpeed}), keysLeftUp);
  // A light trigger beats no key; the stick beats no arrow.
  EXPECT_EQ(strongerInput(DriveInput{kSteer, 0.0f}, DriveInput{-0.2f, 5.0f}), (DriveInput{kSteer, 5.0f}));
}

TEST(GamepadDriveEvent, ButtonsAndDeflectionsStartTheRaceNoiseDoesNot) {
  SDL_Event event{};
  event.type = SDL_EVENT_GAMEPAD_BUTTON_DOWN;
  EXPECT_TRUE(isGamepadDriveEvent(event));
  event.type = SDL_EVENT_GAMEPAD_BUTTON_UP;
  EXPECT_FALSE(isGamepadDriveEvent(event));
  // SDL_Event is a union, so it is cleared before the axis fields are filled in.
  event = {};
  event.type = SDL_EVENT_GAMEPAD_AXIS_MOTION;
  event.gaxis.axis = SDL_GAMEPAD_AXIS_LEFTX;
  event.gaxis.value = 2000;
  EXPECT_FALSE(isGamepadDriveEvent(event));
  event.gaxis.value = -20000;
  EXPECT_TRUE(isGamepadDriveEvent(event));
  event.gaxis.axis = SDL_GAMEPAD_AXIS_RIGHT_TRIGGER;
  // The trigger has a smaller dead zone than the stick: 2500 counts here, while 3000 on the stick
  // is still rest.
  event.gaxis.value = 2500;
  EXPECT_TRUE(isGamepadDriveEvent(event));
  // The axis value from before is still in the event; the type alone must rule it out.
  event.type = SDL_EVENT_KEY_DOWN;
  EXPECT_FALSE(isGamepadDriveEvent(event));
}

/// A gamepad made by SDL itself (a virtual joystick described as a gamepad),
/// plugged into the running game's gamepad reader, driving the real car on a
/// flat floor.
class GamepadDriving : public testing::Test {
protected:
  GamepadDriving() {
    JPH::BodyInterface& bodies = physics.getBodyInterface();
    // The box has a half height of 1 and its centre at y = -1, so the top of the floor is at y = 0
    // and the car starts 1.5 above it.
    const JPH::BodyCreationSettings floor(new JPH::BoxShape(JPH::Vec3(200.0f, 1.0f, 200.0f)),
                                          JPH::RVec3(0.0f, -1.0f, 0.0f), JPH::Quat::sIdentity(),
                                          JPH::EMotionType::Static, ovra::ObjectLayers::kStatic);
    mFloor = bodies.CreateAndAddBody(floor, JPH::EActivation::DontActivate);
    vehicle = std::make_unique<VehiclePhysics>(&physics, glm::vec3(0.0f, 1.5f, 0.0f));
  }
  ~GamepadDriving() override {
    // An id of 0 means no pad is attached, as after a test that unplugged it itself.
    if (mPadId != 0) {
      unplug();
    }
    // The car is released before the floor, and while the physics it was given a pointer to still
    // exists.
    vehicle.reset();
    // Jolt requires a body to be removed from the simulation before it is destroyed.
    physics.getBodyInterface().RemoveBody(mFloor);
    physics.getBodyInterface().DestroyBody(mFloor);
  }

  void plugIn() {
    SDL_VirtualJoystickDesc desc;
    // Clears the struct and sets its version, so it must come before the fields are filled in.
    SDL_INIT_INTERFACE(&desc);
    desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
    desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
    desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
    desc.name = "Test Pad";
    mPadId = SDL_AttachVirtualJoystick(&desc);
    ASSERT_NE(mPadId, 0u) << SDL_GetError();
    mJoystick = SDL_OpenJoystick(mPadId);
    ASSERT_NE(mJoystick, nullptr) << SDL_GetError();
    // Lets the reader see the connection before the test goes on.
    deliverEvents();
  }
  void unplug() {
    SDL_CloseJoystick(mJoystick);
    SDL_DetachVirtualJoystick(mPadId);
    // Keeps the destructor from detaching the pad a second time.
    mPadId = 0;
    deliverEvents();
  }
  void setAxis(SDL_GamepadAxis axis, Sint16 value) {
    // A virtual gamepad's triggers travel the joystick's whole range: its
    // lowest value is a released trigger.
    const bool trigger = axis == SDL_GAMEPAD_AXIS_LEFT_TRIGGER || axis == SDL_GAMEPAD_AXIS_RIGHT_TRIGGER;
    // Maps 0 to -32767, 16384 to 1 and 32767 to itself. The arithmetic is done in int, so doubling
    // does not overflow before the cast.
    SDL_SetJoystickVirtualAxis(mJoystick, axis, trigger ? static_cast<Sint16>(value * 2 - 32767) : value);
  }
  void press(SDL_GamepadButton button) {
    SDL_SetJoystickVirtualButton(mJoystick, button, true);
    // Delivered while the button is down, so the press is seen before the release replaces it.
    deliverEvents();
    SDL_SetJoystickVirtualButton(mJoystick, button, false);
    deliverEvents();
  }
  /// What the application's loop does each frame: poll, hand the events on.
  void deliverEvents() {
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      pads.onEvent(event);
    }
  }
  void simulate(float seconds) {
    // Rounded rather than cut off, so 1.0f / 60.0f seconds gives one step even if the product
    // falls just below 1.
    for (int i = 0; i < static_cast<int>(std::lround(seconds * 60.0f)); ++i) {
      deliverEvents();
      pads.update();
      // The keyboard side is neutral, so whatever the pad gives passes through.
      const DriveInput input = strongerInput(DriveInput{}, pads.input());
      vehicle->drive(input.steerAngle, input.wheelSpeed);
      physics.update(1.0f / 60.0f);
    }
  }

  /// How far the front left wheel is turned from the chassis's straight
  /// ahead, read from the bodies' poses (radians, positive left).
  float frontWheelAngle() const {
    glm::vec3 position(0.0f);
    glm::quat chassis(1.0f, 0.0f, 0.0f, 0.0f);
    glm::quat wheel(1.0f, 0.0f, 0.0f, 0.0f);
    vehicle->readChassisTransform(position, chassis);
    vehicle->readWheelTransform(1, position, wheel);
    // The wheel's own y axis is its axle. Rolling turns the wheel about that axis and leaves it in
    // place, so steering is what shows here, seen in the chassis's frame.
    const glm::vec3 axle = glm::inverse(chassis) * (wheel * glm::vec3(0.0f, 1.0f, 0.0f));
    // Turned left by 45 degrees, the axle is (0.707, 0, -0.707) and the result atan(1) = 0.785.
    // Using the ratio makes the axle's direction irrelevant.
    return std::atan(-axle.z / axle.x);
  }

  ovra::test::LogCapture log;
  // Declared before the vehicle, which holds on to it, so that it is destroyed after it.
  ovra::Physics physics;
  std::unique_ptr<VehiclePhysics> vehicle;
  GamepadDrive pads;

private:
  JPH::BodyID mFloor;
  SDL_JoystickID mPadId = 0;
  SDL_Joystick* mJoystick = nullptr;
};

TEST_F(GamepadDriving, HalfTheStickSteersHalfAsFarAsAFullStick) {
  plugIn();
  ASSERT_EQ(pads.padCount(), 1u);
  EXPECT_EQ(log.count(spdlog::level::info, "Gamepad connected: Test Pad"), 1u);
  // Time for the car to drop onto the floor and settle before steering is measured.
  simulate(1.5f);
  setAxis(SDL_GAMEPAD_AXIS_LEFTX, -32768);
  simulate(1.0f);
  const float full = frontWheelAngle();
  setAxis(SDL_GAMEPAD_AXIS_LEFTX, -kHalf);
  simulate(1.0f);
  const float half = frontWheelAngle();
  EXPECT_NEAR(full, kSteer, 0.05f);
  // The ratio is checked as well as the full angle, so proportion is tested apart from the
  // absolute lock.
  EXPECT_NEAR(half / full, 0.5f, 0.08f) << "half " << half << ", full " << full;
  setAxis(SDL_GAMEPAD_AXIS_LEFTX, 0);
  simulate(1.0f);
  EXPECT_NEAR(frontWheelAngle(), 0.0f, 0.03f);
}

TEST_F(GamepadDriving, TheRightTriggerDrivesForwardAndTheLeftBacksUp) {
  plugIn();
  simulate(1.5f);
  const glm::vec3 start = vehicle->chassisPosition();
  setAxis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, kFull);
  simulate(2.0f);
  const glm::vec3 forward = vehicle->chassisPosition();
  EXPECT_GT(forward.z - start.z, 3.0f);
  EXPECT_GT(vehicle->wheelSpin(), 20.0f);
  setAxis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 0);
  setAxis(SDL_GAMEPAD_AXIS_LEFT_TRIGGER, kFull);
  // Twice as long as the forward run, since the car must first lose its speed before it can get 1
  // behind where braking began.
  simulate(4.0f);
  EXPECT_LT(vehicle->chassisPosition().z, forward.z - 1.0f) << "brakes, stops and reverses";
}

TEST_F(GamepadDriving, UnpluggingMidDriveReleasesEveryInput) {
  plugIn();
  simulate(1.5f);
  setAxis(SDL_GAMEPAD_AXIS_LEFTX, -32768);
  setAxis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, kFull);
  simulate(1.0f);
  // Without input held at this point, the checks for zero after unplugging would prove nothing.
  ASSERT_NE(pads.input(), DriveInput{});
  unplug();
  EXPECT_EQ(pads.padCount(), 0u);
  EXPECT_EQ(pads.input(), DriveInput{});
  EXPECT_EQ(log.count(spdlog::level::info, "Gamepad disconnected: Test Pad"), 1u);
  // Runs a single step, enough for the neutral input to reach the vehicle.
  simulate(1.0f / 60.0f);
  for (unsigned i = 0; i < kWheelCount; ++i) {
    // Neutral input switches the drive motors off rather than holding the wheels at zero speed.
    EXPECT_EQ(vehicle->getConstraint(i)->GetMotorState(EAxis::RotationX), JPH::EMotorState::Off) << i;
  }
  simulate(1.0f);
  EXPECT_NEAR(frontWheelAngle(), 0.0f, 0.03f);
}

TEST_F(GamepadDriving, StartAndBackAreReportedOncePerPress) {
  plugIn();
  press(SDL_GAMEPAD_BUTTON_START);
  PadPresses presses = pads.takePresses();
  EXPECT_TRUE(presses.menu);
  EXPECT_FALSE(presses.recover);
  // Taking the presses clears them, so a second take must come back empty.
  presses = pads.takePresses();
  EXPECT_FALSE(presses.menu);
  // Two presses before one take: neither may open the menu, and the recover request must survive
  // until it is taken.
  press(SDL_GAMEPAD_BUTTON_BACK);
  press(SDL_GAMEPAD_BUTTON_SOUTH);
  presses = pads.takePresses();
  EXPECT_FALSE(presses.menu);
  EXPECT_TRUE(presses.recover);
}

} // namespace
