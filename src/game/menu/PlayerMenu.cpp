/*
 * Holds the menu's state (open or not, page, selected line) and the rules that change it. The
 * lines are not stored: items() builds them afresh from the page, the MenuState and the settings,
 * and move(), hover() and click() check the selection against that list. Activating a line either
 * changes page, edits the settings in place or returns a command for the caller, and a click goes
 * through the same path as the Activate move. layoutMenu gives the geometry shared by drawing and
 * mouse hits.
 */
#include "game/menu/PlayerMenu.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "game/race/ClockText.hpp"

namespace tarvik {

namespace {

constexpr float kLineHeight = 44.0f;
constexpr float kLineGap = 6.0f;
constexpr float kPanelWidth = 560.0f;
constexpr float kPanelPadding = 24.0f;
constexpr float kTitleHeight = 56.0f;

std::string onOff(bool on) { return on ? "On" : "Off"; }

MenuItem item(MenuItemId id, std::string label, std::string value = {}, bool enabled = true) {
  return MenuItem{.id = id, .label = std::move(label), .value = std::move(value), .enabled = enabled};
}

// Wraps at both ends. The extra + count is needed because % keeps the sign in C++: with three
// qualities, left from 0 gives -1 % 3 = -1, then (-1 + 3) % 3 = 2. A quality not in the list
// counts as the first.
ovra::Quality stepQuality(ovra::Quality quality, int direction) {
  const auto at = std::ranges::find(ovra::kQualities, quality);
  const auto index = at == ovra::kQualities.end() ? 0 : static_cast<int>(at - ovra::kQualities.begin());
  const int count = static_cast<int>(ovra::kQualities.size());
  return ovra::kQualities[static_cast<std::size_t>(((index + direction) % count + count) % count)];
}

/// Steps a setting's line left (-1) or right (+1); false for lines that are not settings.
bool stepSetting(MenuItemId id, int direction, ovra::Settings& settings) {
  switch (id) {
  case MenuItemId::Quality: settings.quality = stepQuality(settings.quality, direction); return true;
  // An on/off setting has two states, so left and right both flip it and the direction is ignored.
  case MenuItemId::Ghost: settings.ghost = !settings.ghost; return true;
  case MenuItemId::ChaseCamera: settings.chaseCamera = !settings.chaseCamera; return true;
  case MenuItemId::Sound: settings.mute = !settings.mute; return true;
  case MenuItemId::Fullscreen: settings.fullscreen = !settings.fullscreen; return true;
  case MenuItemId::Volume:
    // Volume stops at its ends instead of wrapping: a step down from 5 gives -5, clamped to 0.
    settings.volume = std::clamp(settings.volume + direction * kVolumeStep, 0, ovra::kMaxVolume);
    return true;
  default: return false;
  }
}

} // namespace

void PlayerMenu::open() {
  mOpen = true;
  show(MenuPage::Main, 0);
}

void PlayerMenu::show(MenuPage page, std::size_t selected) {
  mPage = page;
  mSelected = selected;
}

std::vector<MenuItem> PlayerMenu::items(const MenuState& state, const ovra::Settings& settings) const {
  std::vector<MenuItem> lines;
  switch (mPage) {
  case MenuPage::Main:
    lines.push_back(item(MenuItemId::Resume, "Resume"));
    lines.push_back(item(MenuItemId::Restart, "Restart"));
    // Without a best run the line is greyed but still listed, so the lines after it keep the
    // positions that showMain() relies on.
    lines.push_back(item(MenuItemId::Replay, "Watch best run", {}, state.canReplay));
    // The index is checked because the course list may be empty or shorter; the value is then left
    // blank.
    lines.push_back(item(MenuItemId::Courses, "Course",
                         state.currentCourse < state.courses.size() ? state.courses[state.currentCourse].title : ""));
    lines.push_back(item(MenuItemId::Settings, "Settings"));
    lines.push_back(item(MenuItemId::Quit, "Quit"));
    break;
  case MenuPage::Courses:
    for (std::size_t i = 0; i < state.courses.size(); ++i) {
      const MenuCourse& course = state.courses[i];
      std::string value = course.best ? clockText(*course.best) : "--:--:--";
      if (course.medal != Medal::None) {
        value += fmt::format("  {}", medalName(course.medal));
      }
      MenuItem line = item(MenuItemId::Course, course.title, std::move(value));
      // The index travels with the line, so activate() can name the course without knowing the
      // line's position.
      line.course = i;
      lines.push_back(std::move(line));
    }
    lines.push_back(item(MenuItemId::Back, "Back"));
    break;
  case MenuPage::Settings:
    lines.push_back(item(MenuItemId::Quality, "Quality", std::string(ovra::qualityName(settings.quality))));
    lines.push_back(item(MenuItemId::Ghost, "Ghost", onOff(settings.ghost)));
    lines.push_back(item(MenuItemId::ChaseCamera, "Chase camera", onOff(settings.chaseCamera)));
    // The setting stores mute but the line reads as sound, hence the negation.
    lines.push_back(item(MenuItemId::Sound, "Sound", onOff(!settings.mute)));
    lines.push_back(item(MenuItemId::Volume, "Volume", fmt::format("{}%", settings.volume)));
    lines.push_back(item(MenuItemId::Fullscreen, "Fullscreen", onOff(settings.fullscreen)));
    lines.push_back(item(MenuItemId::Back, "Back"));
    break;
  }
  return lines;
}

void PlayerMenu::showMain() {
  // Back on the line that led to the page left.
  constexpr std::size_t kCoursesLine = 3;
  // Both numbers are positions in the Main list built by items(), counted from 0. Adding or
  // reordering lines there means changing them here too.
  constexpr std::size_t kSettingsLine = 4;
  show(MenuPage::Main, mPage == MenuPage::Courses ? kCoursesLine : kSettingsLine);
}

MenuCommand PlayerMenu::activate(const MenuItem& line, ovra::Settings& settings) {
  // A disabled line can still be selected; activating it does nothing.
  if (!line.enabled) {
    return {};
  }
  switch (line.id) {
  case MenuItemId::Resume: return {MenuCommand::Type::Resume};
  case MenuItemId::Restart: return {MenuCommand::Type::Restart};
  case MenuItemId::Replay: return {MenuCommand::Type::Replay};
  case MenuItemId::Quit: return {MenuCommand::Type::Quit};
  case MenuItemId::Course: return {MenuCommand::Type::ChooseCourse, line.course};
  case MenuItemId::Courses: show(MenuPage::Courses, 0); return {};
  case MenuItemId::Settings: show(MenuPage::Settings, 0); return {};
  case MenuItemId::Back: showMain(); return {};
  // The remaining lines are settings, and activating one steps it as Right does: quality comes
  // round to the first again, volume stays at its maximum.
  default: stepSetting(line.id, +1, settings); return {};
  }
}

MenuCommand PlayerMenu::move(MenuMove move, const MenuState& state, ovra::Settings& settings) {
  if (!mOpen) {
    return {};
  }
  const std::vector<MenuItem> lines = items(state, settings);
  if (lines.empty()) {
    return {};
  }
  // The list may have become shorter since the last move, so the selection is pulled back to its
  // last line before it is used as an index.
  mSelected = std::min(mSelected, lines.size() - 1);
  switch (move) {
  // Adding size - 1 steps back without going below zero in unsigned arithmetic: from 0 of 6 lines,
  // (0 + 5) % 6 = 5.
  case MenuMove::Up: mSelected = (mSelected + lines.size() - 1) % lines.size(); return {};
  case MenuMove::Down: mSelected = (mSelected + 1) % lines.size(); return {};
  case MenuMove::Left:
  case MenuMove::Right: stepSetting(lines[mSelected].id, move == MenuMove::Left ? -1 : +1, settings); return {};
  case MenuMove::Activate: {
    // Remembered because activate() may change the page, and only the step from Main to Courses
    // moves the selection afterwards. The list has one line more than there are courses, so an
    // index too large ends on Back.
    const MenuPage before = mPage;
    const MenuCommand command = activate(lines[mSelected], settings);
    if (before == MenuPage::Main && mPage == MenuPage::Courses) {
      // The course list opens on the course being raced.
      mSelected = std::min(state.currentCourse, state.courses.size());
    }
    return command;
  }
  case MenuMove::Back:
    if (mPage == MenuPage::Main) {
      return {MenuCommand::Type::Resume};
    }
    showMain();
    return {};
  }
  return {};
}

// An index outside the page is ignored and the old selection kept.
void PlayerMenu::hover(std::size_t index, const MenuState& state, const ovra::Settings& settings) {
  if (mOpen && index < items(state, settings).size()) {
    mSelected = index;
  }
}

MenuCommand PlayerMenu::click(std::size_t index, const MenuState& state, ovra::Settings& settings) {
  if (!mOpen || index >= items(state, settings).size()) {
    return {};
  }
  // Selected first, because Activate works on the selected line.
  mSelected = index;
  return move(MenuMove::Activate, state, settings);
}

std::optional<std::size_t> MenuLayout::lineAt(float x, float y) const {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].contains(x, y)) {
      return i;
    }
  }
  return std::nullopt;
}

MenuLayout layoutMenu(float width, float height, std::size_t lineCount) {
  MenuLayout layout;
  // There is a gap between lines but none after the last: six lines take 6 * 50 - 6 = 294.
  const float linesHeight = static_cast<float>(lineCount) * (kLineHeight + kLineGap) - kLineGap;
  const float panelWidth = std::min(kPanelWidth, width);
  const float panelHeight = kTitleHeight + linesHeight + 2.0f * kPanelPadding;
  // Centred, but never above the top edge: a panel too tall for the screen runs off the bottom,
  // keeping its title visible. Six lines make it 56 + 294 + 48 = 398 high, so on a height of 720
  // it starts at 161.
  layout.panel = {0.5f * (width - panelWidth), std::max(0.0f, 0.5f * (height - panelHeight)), panelWidth, panelHeight};
  layout.title = {layout.panel.x + kPanelPadding, layout.panel.y + kPanelPadding, panelWidth - 2.0f * kPanelPadding,
                  kTitleHeight};
  float y = layout.title.y + kTitleHeight;
  for (std::size_t i = 0; i < lineCount; ++i) {
    layout.lines.push_back({layout.title.x, y, layout.title.width, kLineHeight});
    y += kLineHeight + kLineGap;
  }
  return layout;
}

const char* menuTitle(MenuPage page) {
  switch (page) {
  case MenuPage::Main: return "Paused";
  case MenuPage::Courses: return "Course";
  case MenuPage::Settings: return "Settings";
  }
  return "";
}

} // namespace tarvik
