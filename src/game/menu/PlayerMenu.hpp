#pragma once
// The player's menu, apart from drawing and input devices: its pages, what
// each line says, which line is chosen, and what choosing it does. Keys, pad
// buttons and the mouse all come in as the same few moves, so one model
// serves them all; the settings lines edit the settings directly.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/Settings.hpp"
#include "game/race/Medal.hpp"

namespace tarvik {

enum class MenuPage { Main, Courses, Settings };

/// What a key, a pad button or the mouse asks of the menu.
enum class MenuMove { Up, Down, Left, Right, Activate, Back };

/// One course as the menu lists it.
struct MenuCourse {
  std::string name;  ///< short name
  std::string title;
  std::optional<double> best; ///< the player's best time, seconds
  Medal medal = Medal::None;  ///< the best medal won on it
};

/// What the menu shows besides the settings.
struct MenuState {
  std::vector<MenuCourse> courses;
  std::size_t currentCourse = 0;
  bool canReplay = false; ///< the course has a best run to watch
};

enum class MenuItemId {
  Resume, Restart, Replay, Courses, Settings, Quit,
  Course, Quality, Ghost, ChaseCamera, Sound, Volume, Fullscreen, Back,
};

struct MenuItem {
  MenuItemId id;
  std::string label;
  std::string value;       ///< a setting's value or a course's best time; may be empty
  bool enabled = true;
  std::size_t course = 0;  ///< for Course lines: the course's index
};

/// What the game is to do after a move; settings changes are made in place.
struct MenuCommand {
  enum class Type { None, Resume, Restart, Replay, ChooseCourse, Quit } type = Type::None;
  std::size_t course = 0; ///< for ChooseCourse
  bool operator==(const MenuCommand&) const = default;
};

/// Volume steps of the settings page, in percent.
inline constexpr int kVolumeStep = 10;

class PlayerMenu {
public:
  bool isOpen() const { return mOpen; }
  /// Opens on the main page with Resume chosen.
  void open();
  void close() { mOpen = false; }

  MenuPage page() const { return mPage; }
  std::size_t selected() const { return mSelected; }
  /// The lines of the page shown, top to bottom.
  std::vector<MenuItem> items(const MenuState& state, const ovra::Settings& settings) const;

  /// Moves the choice, changes a setting in `settings`, changes page, or
  /// returns what the game is to do. Back on the main page resumes.
  MenuCommand move(MenuMove move, const MenuState& state, ovra::Settings& settings);
  /// The line under the mouse is chosen and activated.
  MenuCommand click(std::size_t index, const MenuState& state, ovra::Settings& settings);
  /// The line under the mouse is chosen.
  void hover(std::size_t index, const MenuState& state, const ovra::Settings& settings);

private:
  void show(MenuPage page, std::size_t selected);
  void showMain();
  MenuCommand activate(const MenuItem& item, ovra::Settings& settings);

  bool mOpen = false;
  MenuPage mPage = MenuPage::Main;
  std::size_t mSelected = 0;
};

/// Where the menu's panel and lines stand on a screen of `width` x `height`.
struct MenuLayout {
  struct Rect {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    bool contains(float px, float py) const { return px >= x && px < x + width && py >= y && py < y + height; }
  };
  Rect panel;
  Rect title;
  std::vector<Rect> lines;

  /// The line at a point; nothing between or outside the lines.
  std::optional<std::size_t> lineAt(float x, float y) const;
};

MenuLayout layoutMenu(float width, float height, std::size_t lineCount);

/// The page's title: "Paused", "Course", "Settings".
const char* menuTitle(MenuPage page);

} // namespace tarvik
