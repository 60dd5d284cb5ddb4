#pragma once
// Every key the program answers to, in one place: the race's, the menu's,
// the cameras', the window's and the developer's. Keys named by what they
// print (SDL_Keycode) follow the keyboard's layout; keys named by where they
// sit (SDL_Scancode) keep their place on any layout, as the free camera's
// W, A, S, D do. The keys panel and the README list the player's.

#include <SDL3/SDL_keycode.h>
#include <SDL3/SDL_scancode.h>

namespace ovra::keys {

// Driving (held).
inline constexpr SDL_Keycode kForward = SDLK_UP;
inline constexpr SDL_Keycode kBack = SDLK_DOWN;
inline constexpr SDL_Keycode kLeft = SDLK_LEFT;
inline constexpr SDL_Keycode kRight = SDLK_RIGHT;

// The race: these act on it rather than drive, and never start its clock.
inline constexpr SDL_Keycode kRestart = SDLK_R;
inline constexpr SDL_Keycode kRecover = SDLK_BACKSPACE;
inline constexpr SDL_Keycode kMenu = SDLK_P;

// The menu, while it is open (with the arrows).
inline constexpr SDL_Keycode kMenuActivate[] = {SDLK_RETURN, SDLK_KP_ENTER, SDLK_SPACE};

// The player's toggles.
inline constexpr SDL_Scancode kChaseCamera = SDL_SCANCODE_C;
inline constexpr SDL_Keycode kMute = SDLK_M;
inline constexpr SDL_Keycode kFullscreen = SDLK_F11;
inline constexpr SDL_Keycode kQuit = SDLK_ESCAPE;

// The developer's.
inline constexpr SDL_Scancode kDeveloperUi = SDL_SCANCODE_I;
inline constexpr SDL_Scancode kOptionsWindow = SDL_SCANCODE_O;
inline constexpr SDL_Scancode kDebugRenderer = SDL_SCANCODE_K;
// The free camera (held): forward, left, back, right, down, up.
inline constexpr SDL_Scancode kFlyForward = SDL_SCANCODE_W;
inline constexpr SDL_Scancode kFlyLeft = SDL_SCANCODE_A;
inline constexpr SDL_Scancode kFlyBack = SDL_SCANCODE_S;
inline constexpr SDL_Scancode kFlyRight = SDL_SCANCODE_D;
inline constexpr SDL_Scancode kFlyDown = SDL_SCANCODE_Q;
inline constexpr SDL_Scancode kFlyUp = SDL_SCANCODE_E;

/// Keys that act on the race rather than drive.
constexpr bool isRaceKey(SDL_Keycode key) { return key == kRestart || key == kRecover || key == kMenu; }

} // namespace ovra::keys
