// The game's window on a real X server: an X error about a window that is
// already gone (a window manager's frame destroyed while SDL asks about it)
// is logged and the game goes on; any other X error still ends the program,
// as Xlib does by default.

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include "support/LogCapture.hpp"
#include "support/Xvfb.hpp"
#include "wsi/SDLWindow.hpp"

#include <X11/Xlib.h>

namespace ovra {
namespace {

Display* displayOf(const wsi::SDLWindow& window) {
  return static_cast<Display*>(SDL_GetPointerProperty(SDL_GetWindowProperties(window.getNativeWindow()),
                                                      SDL_PROP_WINDOW_X11_DISPLAY_POINTER, nullptr));
}

constexpr wsi::WindowDescription kWindow{320, 240, "X errors"};

TEST(X11Errors, AskingAboutAGoneWindowIsLoggedAndTheProgramGoesOn) {
  test::Xvfb server;
  test::LogCapture log;
  wsi::SDLWindow window(kWindow);
  Display* display = displayOf(window);
  ASSERT_NE(display, nullptr);

  // What SDL does when a frame goes between its two requests: translate
  // coordinates through a window that no longer exists.
  const Window root = XDefaultRootWindow(display);
  const Window gone = XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(display, gone);
  int x = 0;
  int y = 0;
  Window child = 0;
  XTranslateCoordinates(display, gone, root, 0, 0, &x, &y, &child);
  XSync(display, False);

  EXPECT_EQ(log.count(spdlog::level::warn, fmt::format("X11: request 40 named window {:#x}, which is gone; ignored.", gone)),
            1u);
  // The connection still works.
  XWindowAttributes attributes{};
  EXPECT_NE(XGetWindowAttributes(display, root, &attributes), 0);
}

TEST(X11ErrorsDeathTest, OtherErrorsStillEndTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        test::Xvfb server;
        wsi::SDLWindow window(kWindow);
        Display* display = displayOf(window);
        XFreePixmap(display, XDefaultRootWindow(display)); // not a pixmap: BadPixmap
        XSync(display, False);
      },
      testing::ExitedWithCode(1), "BadPixmap");
}

} // namespace
} // namespace ovra
