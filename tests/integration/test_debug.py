"""The developer UI: heads-up window, options window, debug renderer and its
depth view with red outlines, all under the validation layer.

Each step waits for the picture it expects instead of a fixed time: a build
with the sanitizers under the validation layer draws about a frame a second,
and an input sent before the previous one has shown on screen can be taken by
the UI (keys go to the game only while the mouse is off the UI windows)."""

import time
import unittest

from tarvik.harness import BUILD_DIR, DisplayTestCase, Game, full_quality_assets, remove_tree
from tarvik.images import rgb_pixels

SHOTS = BUILD_DIR / "screenshots" / "debug"
# Where the "Depth" button of "Debug Render Options" sits on first use (the
# scratch directory starts without a saved window layout), and a box inside it.
DEPTH_BUTTON = ("940", "186")
DEPTH_BUTTON_BOX = (912, 180, 36, 10)  # x, y, width, height
# Inside the options window's body, which opens at the left edge.
OPTIONS_BOX = (30, 200, 170, 360)
# Ground and sky right of the options window and below the other windows.
SCENE_BOX = (240, 220, 1040, 500)
OFF_THE_UI = ("640", "600")


def share(path, box, test):
    found = rgb_pixels(path, box)
    return sum(1 for p in found if test(p)) / max(len(found), 1)


# Dear ImGui's window background: dark and without colour.
def ui_background(p):
    return max(p) < 40 and max(p) - min(p) < 10


# The normal view: mostly upward normals, drawn light green.
def normal_green(p):
    return p[1] > 230 and p[0] < 180 and p[2] < 180


# The depth view: grey levels.
def depth_grey(p):
    return max(p) - min(p) <= 3 and 25 < max(p) < 130


# The depth view's outlines.
def outline_red(p):
    return p[0] > 150 and p[1] < 80 and p[2] < 80


# A hovered button: Dear ImGui's opaque light blue.
def hovered_blue(p):
    return p[2] > 230 and p[0] < 120


def options_shown(path):
    return share(path, OPTIONS_BOX, ui_background) > 0.4


def normal_view(path):
    return share(path, SCENE_BOX, normal_green) > 0.3


def depth_view(path):
    return share(path, SCENE_BOX, depth_grey) > 0.6 and share(path, SCENE_BOX, outline_red) > 0


def game_view(path):
    return share(path, SCENE_BOX, depth_grey) < 0.1 and share(path, SCENE_BOX, normal_green) < 0.01


def depth_button_hovered(path):
    return share(path, DEPTH_BUTTON_BOX, hovered_blue) > 0.3


class DebugLayerTest(DisplayTestCase):
    def wait_for(self, game, name, expected, timeout=180):
        """Screenshots until one shows what `expected` looks for; it stays as
        SHOTS/name. Fails with the last one otherwise."""
        path = SHOTS / name
        deadline = time.monotonic() + timeout
        while True:
            game.screenshot(path)
            if expected(path):
                return path
            if time.monotonic() > deadline or game.process.poll() is not None:
                self.fail(f"{name}: not seen within {timeout} s (last screenshot kept)\n{game.read_output()}")
            time.sleep(0.3)

    def test_options_debug_renderer_and_depth_view(self):
        workdir = full_quality_assets()
        try:
            with Game(self.display, workdir=workdir) as game:
                game.wait_for_window()
                game.wait_until_drawn()
                first = self.wait_for(game, "01-game.png", game_view)
                self.assertFalse(options_shown(first), "the UI is shown before any key")
                game.key("i", "o")
                self.wait_for(game, "02-options.png", options_shown)
                game.key("k")
                self.wait_for(game, "03-debug-normals.png", normal_view)
                # The click counts once the UI has seen the pointer on the button.
                game.xdotool("mousemove", "--window", game.window, *DEPTH_BUTTON)
                self.wait_for(game, "04-depth-button-hovered.png", depth_button_hovered)
                game.xdotool("click", "1")
                self.wait_for(game, "05-debug-depth.png", depth_view)
                # Off the UI, or the UI keeps the key for itself: the button drawn
                # without hover shows that the UI no longer holds the pointer.
                game.xdotool("mousemove", "--window", game.window, *OFF_THE_UI)
                self.wait_for(game, "06-pointer-off-the-ui.png", lambda path: not depth_button_hovered(path))
                game.key("k")
                back = self.wait_for(game, "07-game-again.png", game_view)
                self.assertTrue(options_shown(back), "the options window is gone after the debug renderer")
                status = game.quit()
        finally:
            remove_tree(workdir)
        self.assertEqual(status, 0, game.output)
        self.assertEqual(game.validation_messages(), [])


if __name__ == "__main__":
    unittest.main()
