/*
 * Drives the in-game menu by moves alone, with no window or input device. The PlayerMenu tests
 * hand each move a MenuState, which the menu reads, and a Settings, which it may edit in place;
 * what the game itself must do comes back as a MenuCommand. open() has to come first, as a closed
 * menu ignores moves. items() describes the current page's lines, and their indices are what
 * selected() and hover() speak of. layoutMenu() is tested apart, as plain geometry from a window
 * size and a line count.
 */
#include "game/menu/PlayerMenu.hpp"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using Type = MenuCommand::Type;

MenuState twoCourses() {
  MenuState state;
  state.courses = {{.name = "valley", .title = "Valley Loop", .best = 75.5, .medal = Medal::Silver},
                   {.name = "ridge", .title = "Ridge Run"}};
  // The second course is the one being raced, so a list that opened on its first line would be
  // caught. That course has no best time, which covers the empty value too.
  state.currentCourse = 1;
  state.canReplay = true;
  return state;
}

// Plays the moves in order and returns the command of the last one; commands from earlier moves
// are dropped. The menu keeps its page and selection for the next call.
MenuCommand press(PlayerMenu& menu, std::initializer_list<MenuMove> moves, const MenuState& state,
                  ovra::Settings& settings) {
  MenuCommand last;
  for (const MenuMove move : moves) {
    last = menu.move(move, state, settings);
  }
  return last;
}

TEST(PlayerMenu, MainPageLinesLeadToTheirCommands) {
  const MenuState state = twoCourses();
  struct Case {
    std::initializer_list<MenuMove> moves;
    MenuCommand expected;
  };
  using enum MenuMove;
  // A newly opened menu stands on Resume. Up from there wraps round to the last line, Quit.
  // Activating the course line just opens the list, so a second Activate is needed to choose.
  const Case cases[] = {
      {{Activate}, {Type::Resume}},
      {{Down, Activate}, {Type::Restart}},
      {{Down, Down, Activate}, {Type::Replay}},
      {{Up, Activate}, {Type::Quit}},
      {{Back}, {Type::Resume}},
      // The course list opens on the course being raced; Up picks the first.
      {{Down, Down, Down, Activate, Activate}, {Type::ChooseCourse, 1}},
      {{Down, Down, Down, Activate, Up, Activate}, {Type::ChooseCourse, 0}},
  };
  for (const Case& c : cases) {
    PlayerMenu menu;
    menu.open();
    ovra::Settings settings;
    EXPECT_EQ(press(menu, c.moves, state, settings), c.expected);
    // Walking the main page and the course list must leave the settings untouched.
    EXPECT_EQ(settings, ovra::Settings{});
  }
}

TEST(PlayerMenu, NothingHappensWhileClosedOrOnADisabledLine) {
  MenuState state = twoCourses();
  state.canReplay = false;
  ovra::Settings settings;
  PlayerMenu menu;
  EXPECT_EQ(menu.move(MenuMove::Activate, state, settings), MenuCommand{});
  menu.open();
  // The same moves give Replay when canReplay is true. Here they have to give the empty command.
  EXPECT_EQ(press(menu, {MenuMove::Down, MenuMove::Down, MenuMove::Activate}, state, settings), MenuCommand{});
  EXPECT_FALSE(menu.items(state, settings)[2].enabled);
}

TEST(PlayerMenu, SettingsLinesChangeTheSettingsBothWays) {
  const MenuState state = twoCourses();
  PlayerMenu menu;
  menu.open();
  ovra::Settings settings;
  press(menu, {MenuMove::Up, MenuMove::Up, MenuMove::Activate}, state, settings); // Settings
  ASSERT_EQ(menu.page(), MenuPage::Settings);
  // A copy taken once, used to find lines by id. This holds as long as changing a setting does not
  // reorder the page; the values in it go stale, which is why the volume text is read from a new
  // items() call below.
  const auto lines = menu.items(state, settings);
  const auto lineOf = [&](MenuItemId id) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].id == id) {
        return i;
      }
    }
    ADD_FAILURE() << "no such line";
    // ADD_FAILURE marks the test failed but carries on, so an index must still be returned. It is
    // spelled as std::size_t because both returns of the lambda must have the same type.
    return std::size_t{0};
  };
  const auto choose = [&](MenuItemId id, MenuMove move) {
    // Hovering selects the line directly, so the test does not depend on how many lines lie
    // between two settings.
    menu.hover(lineOf(id), state, settings);
    menu.move(move, state, settings);
  };
  // The values go round: Auto, Full, Fast, then Auto again. Left from Auto therefore lands on
  // Fast.
  choose(MenuItemId::Quality, MenuMove::Right);
  EXPECT_EQ(settings.quality, ovra::Quality::Full);
  choose(MenuItemId::Quality, MenuMove::Right);
  EXPECT_EQ(settings.quality, ovra::Quality::Fast);
  choose(MenuItemId::Quality, MenuMove::Right);
  EXPECT_EQ(settings.quality, ovra::Quality::Auto) << "round to the first again";
  choose(MenuItemId::Quality, MenuMove::Left);
  EXPECT_EQ(settings.quality, ovra::Quality::Fast);
  choose(MenuItemId::Fullscreen, MenuMove::Activate);
  EXPECT_TRUE(settings.fullscreen);
  choose(MenuItemId::Ghost, MenuMove::Activate);
  EXPECT_FALSE(settings.ghost);
  choose(MenuItemId::ChaseCamera, MenuMove::Right);
  EXPECT_TRUE(settings.chaseCamera);
  // The line is about sound but the setting is mute, so switching the sound off makes it true.
  choose(MenuItemId::Sound, MenuMove::Activate);
  EXPECT_TRUE(settings.mute);
  choose(MenuItemId::Volume, MenuMove::Left);
  EXPECT_EQ(settings.volume, 100 - kVolumeStep);
  // From 90, nine steps of 10 reach 0 and the other eleven must change nothing. One step up then
  // gives exactly 10, which shows that nothing below 0 was kept.
  for (int i = 0; i < 20; ++i) {
    choose(MenuItemId::Volume, MenuMove::Left);
  }
  EXPECT_EQ(settings.volume, 0) << "held at silence";
  choose(MenuItemId::Volume, MenuMove::Right);
  EXPECT_EQ(settings.volume, kVolumeStep);
  EXPECT_EQ(menu.items(state, settings)[lineOf(MenuItemId::Volume)].value, "10%");

  // Back, as a move or as the page's last line, leaves the page for the
  // main one, on the Settings line.
  menu.move(MenuMove::Back, state, settings);
  EXPECT_EQ(menu.page(), MenuPage::Main);
  EXPECT_EQ(menu.items(state, settings)[menu.selected()].id, MenuItemId::Settings);
  // Activate opens the settings page again on its first line, not on Volume where it was left, so
  // one Up wraps to the last line, Back.
  press(menu, {MenuMove::Activate, MenuMove::Up, MenuMove::Activate}, state, settings);
  EXPECT_EQ(menu.page(), MenuPage::Main);
  EXPECT_EQ(menu.items(state, settings)[menu.selected()].id, MenuItemId::Settings);
}

TEST(PlayerMenu, CourseListShowsBestTimesAndMedals) {
  const MenuState state = twoCourses();
  PlayerMenu menu;
  menu.open();
  ovra::Settings settings;
  press(menu, {MenuMove::Down, MenuMove::Down, MenuMove::Down, MenuMove::Activate}, state, settings);
  const auto lines = menu.items(state, settings);
  // One line for each of the two courses, then Back.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].label, "Valley Loop");
  // 75.5 seconds is 1 minute, 15 seconds and 50 hundredths.
  EXPECT_EQ(lines[0].value, "01:15:50  Silver");
  EXPECT_EQ(lines[1].value, "--:--:--");
  EXPECT_EQ(lines[2].id, MenuItemId::Back);
}

TEST(MenuLayout, TheMouseFindsTheLineUnderIt) {
  const MenuLayout layout = layoutMenu(1280.0f, 720.0f, 6);
  ASSERT_EQ(layout.lines.size(), 6u);
  // Tries a point just inside two opposite corners of each line. If neighbours overlapped there,
  // lineAt() could answer with the wrong index.
  for (std::size_t i = 0; i < layout.lines.size(); ++i) {
    const auto& line = layout.lines[i];
    EXPECT_EQ(layout.lineAt(line.x + 1.0f, line.y + 1.0f), i);
    EXPECT_EQ(layout.lineAt(line.x + line.width - 1.0f, line.y + line.height - 1.0f), i);
  }
  EXPECT_EQ(layout.lineAt(0.0f, 0.0f), std::nullopt);
  // The title lies on the panel but is no line, so pointing at it must select nothing.
  EXPECT_EQ(layout.lineAt(layout.title.x + 1.0f, layout.title.y + 1.0f), std::nullopt);
  // On a small window the panel still fits across.
  const MenuLayout small = layoutMenu(320.0f, 240.0f, 6);
  EXPECT_GE(small.panel.x, 0.0f);
  EXPECT_LE(small.panel.x + small.panel.width, 320.0f);
}

} // namespace
} // namespace tarvik
