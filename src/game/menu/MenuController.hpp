#pragma once
// The player's menu as the input reaches it: keys, pad buttons and the mouse
// turned into the menu's moves while it is open, the settings it edits
// handed back, and what the game is to do. It knows the window's size only
// as it is told (the size the menu was last drawn at), and draws nothing.

#include <SDL3/SDL_events.h>

#include "base/Settings.hpp"
#include "game/menu/PlayerMenu.hpp"

namespace tarvik {

class MenuController {
public:
  /// What an event did to the menu.
  struct Outcome {
    bool taken = false;   ///< the event was the menu's: nobody else acts on it
    MenuCommand command;  ///< what the game is to do
  };

  bool isOpen() const { return mMenu.isOpen(); }
  void open() { mMenu.open(); }
  void close() { mMenu.close(); }
  const PlayerMenu& getMenu() const { return mMenu; }

  /// The window's size in the mouse's coordinates, as the menu is drawn.
  void setWindowSize(float width, float height);

  /// While the menu is open: the event's move, with the settings it changes
  /// made in `settings`. The menu key closes the menu (a Resume); the race
  /// keys and the pad's Start and Back are left to the game.
  Outcome onEvent(const SDL_Event& event, const MenuState& state, ovra::Settings& settings);

private:
  PlayerMenu mMenu;
  float mWidth = 0.0f;
  float mHeight = 0.0f;
};

/// A pad button as a move in the menu.
std::optional<MenuMove> padMenuMove(uint8_t button);
/// A key as a move in the menu.
std::optional<MenuMove> keyMenuMove(SDL_Keycode key);

} // namespace tarvik
