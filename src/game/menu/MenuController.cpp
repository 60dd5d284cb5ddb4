/*
 * Turns SDL events into menu moves while the menu is open. Keys and pad buttons are translated to
 * a MenuMove and handed to PlayerMenu, while mouse positions are matched to a line through
 * layoutMenu at the stored window size. The Outcome says whether the menu took the event and which
 * command the caller must carry out. A Resume is only reported: the menu stays open until the
 * caller calls close().
 */
#include "game/menu/MenuController.hpp"

#include "wsi/KeyMap.hpp"

namespace tarvik {

std::optional<MenuMove> padMenuMove(uint8_t button) {
  switch (button) {
  case SDL_GAMEPAD_BUTTON_DPAD_UP: return MenuMove::Up;
  case SDL_GAMEPAD_BUTTON_DPAD_DOWN: return MenuMove::Down;
  case SDL_GAMEPAD_BUTTON_DPAD_LEFT: return MenuMove::Left;
  case SDL_GAMEPAD_BUTTON_DPAD_RIGHT: return MenuMove::Right;
  case SDL_GAMEPAD_BUTTON_SOUTH: return MenuMove::Activate;
  case SDL_GAMEPAD_BUTTON_EAST: return MenuMove::Back;
  default: return std::nullopt;
  }
}

// No key gives Back, so from the keyboard a subpage is left through its Back line, or the whole
// menu through the menu key.
std::optional<MenuMove> keyMenuMove(SDL_Keycode key) {
  switch (key) {
  case ovra::keys::kForward: return MenuMove::Up;
  case ovra::keys::kBack: return MenuMove::Down;
  case ovra::keys::kLeft: return MenuMove::Left;
  case ovra::keys::kRight: return MenuMove::Right;
  default: break;
  }
  for (const SDL_Keycode activate : ovra::keys::kMenuActivate) {
    if (key == activate) {
      return MenuMove::Activate;
    }
  }
  return std::nullopt;
}

// Must match the size the menu is drawn at, or clicks land on the wrong line. At the initial 0 x 0
// the lines get a negative width and contain no point.
void MenuController::setWindowSize(float width, float height) {
  mWidth = width;
  mHeight = height;
}

MenuController::Outcome MenuController::onEvent(const SDL_Event& event, const MenuState& state,
                                                ovra::Settings& settings) {
  Outcome outcome;
  if (!mMenu.isOpen()) {
    return outcome;
  }
  // Taken unless a branch below says otherwise, so an unmapped pad button or a click beside the
  // lines is swallowed.
  outcome.taken = true;
  switch (event.type) {
  case SDL_EVENT_KEY_DOWN:
    // Repeats are excluded because holding the key that opened the menu would otherwise resume at
    // once.
    if (event.key.key == ovra::keys::kMenu && !event.key.repeat) {
      outcome.command.type = MenuCommand::Type::Resume;
    } else if (const auto move = keyMenuMove(event.key.key)) {
      outcome.command = mMenu.move(*move, state, settings);
    } else {
      // R and Backspace keep their meaning with the menu open.
      outcome.taken = false;
    }
    break;
  // Releases go on to the game, which may have seen the key pressed before the menu opened.
  case SDL_EVENT_KEY_UP: outcome.taken = false; break;
  case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
    if (event.gbutton.button == SDL_GAMEPAD_BUTTON_START || event.gbutton.button == SDL_GAMEPAD_BUTTON_BACK) {
      outcome.taken = false; // noted by the pads: Start closes the menu, Back recovers
    } else if (const auto move = padMenuMove(event.gbutton.button)) {
      outcome.command = mMenu.move(*move, state, settings);
    }
    break;
  case SDL_EVENT_MOUSE_MOTION:
  case SDL_EVENT_MOUSE_BUTTON_DOWN: {
    const float x = event.type == SDL_EVENT_MOUSE_MOTION ? event.motion.x : event.button.x;
    const float y = event.type == SDL_EVENT_MOUSE_MOTION ? event.motion.y : event.button.y;
    const MenuLayout layout = layoutMenu(mWidth, mHeight, mMenu.items(state, settings).size());
    if (const auto line = layout.lineAt(x, y)) {
      if (event.type == SDL_EVENT_MOUSE_MOTION) {
        mMenu.hover(*line, state, settings);
      } else if (event.button.button == SDL_BUTTON_LEFT) {
        outcome.command = mMenu.click(*line, state, settings);
      }
    }
    break;
  }
  default: outcome.taken = false; break;
  }
  return outcome;
}

} // namespace tarvik
