#pragma once
// Draws the player's menu and the first-run keys panel with Dear ImGui, over
// the picture and whether or not the developer UI is shown. They take no
// input of their own: the game layer feeds the menu's moves.

#include <vector>

#include "game/menu/PlayerMenu.hpp"

namespace tarvik {

/// The menu's page as `items` describes it, with the chosen line lit.
void drawPlayerMenu(const PlayerMenu& menu, const std::vector<MenuItem>& items);

/// The small panel listing the keys, shown until the player first drives.
void drawKeysHint();

/// The lines of the keys panel: the key and what it does.
struct KeyHint {
  const char* keys;
  const char* action;
};
inline constexpr KeyHint kKeyHints[] = {
    {"Arrows", "drive"},  {"R", "restart"}, {"Backspace", "recover the car"},
    {"P", "menu"},        {"C", "chase camera"},
};

} // namespace tarvik
