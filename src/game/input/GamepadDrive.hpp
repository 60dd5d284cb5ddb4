#pragma once
// Driving with a game controller through SDL3's gamepad API: the left stick
// steers in proportion to its deflection, the right trigger drives forward,
// the left trigger brakes and reverses, Start opens the menu and Back asks for
// a recovery of the car. Pads may come and go while the game runs; every pad
// present is read, and the strongest input of them all counts.

#include <optional>
#include <vector>

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_gamepad.h>

#include "game/input/DriveKeys.hpp"

namespace tarvik {

/// Deflections below these shares of full travel are read as zero, so a
/// worn stick that does not centre exactly does not steer on its own.
inline constexpr float kStickDeadZone = 0.1f;
inline constexpr float kTriggerDeadZone = 0.05f;

/// The drive input for a pad's left stick X axis and its two triggers, as
/// SDL reports them (stick −32768 to 32767, negative left; triggers 0 to
/// 32767). The stick scales the full steering angle and the triggers the
/// full wheel speed; when both triggers are pressed the stronger one wins,
/// the brake on a tie (as Down wins over Up on the keyboard).
DriveInput padDriveInput(Sint16 stickX, Sint16 rightTrigger, Sint16 leftTrigger);

/// Whether `event` is a gamepad's button press or a stick or trigger moved
/// past its dead zone: input that starts the race like a key press does.
bool isGamepadDriveEvent(const SDL_Event& event);

/// The buttons pressed since the last `takePresses`.
struct PadPresses {
  bool menu = false;    ///< Start: the menu opens or closes
  bool recover = false; ///< Back
};

class GamepadDrive {
public:
  /// Starts SDL's gamepad subsystem; if it cannot, logs a warning and reads
  /// no pads (the keyboard still drives).
  GamepadDrive();
  ~GamepadDrive();
  GamepadDrive(const GamepadDrive&) = delete;
  GamepadDrive& operator=(const GamepadDrive&) = delete;

  /// Opens pads as they are plugged in, closes them as they are pulled out
  /// (logging both), and notes Start and Back presses.
  void onEvent(const SDL_Event& event);
  /// Reads the pads' sticks and triggers into `input`. Also notices a pad
  /// that came or went while the events did not reach us (the UI had the
  /// input then).
  void update();

  /// The strongest input of all pads; zero without pads.
  DriveInput input() const { return mInput; }
  PadPresses takePresses();
  size_t padCount() const { return mPads.size(); }

private:
  void open(SDL_JoystickID id);
  void close(SDL_JoystickID id);

  bool mReady = false;
  std::vector<SDL_Gamepad*> mPads;
  DriveInput mInput;
  PadPresses mPresses;
};

} // namespace tarvik
