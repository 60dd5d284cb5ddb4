#pragma once
// Xlib ends the program on any protocol error unless told otherwise. Under a
// window manager, SDL asks about the frame around our window while handling a
// move (the frame's position on the screen), and the window manager may
// destroy that frame between two of SDL's requests: when the window is being
// unmapped as the game closes, for one. That error costs nothing, and must not
// end the game with status 1.

namespace ovra::wsi {

/// Installs, once SDL's X11 video is up, an error handler that logs
/// BadWindow errors (a window that is already gone) as a warning and goes on;
/// every other error goes to the handler that was there before. Does nothing
/// when Xlib is not loaded (another video driver).
void tolerateGoneWindowErrors();

} // namespace ovra::wsi
