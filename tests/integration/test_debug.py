"""The developer UI: heads-up window, options window, debug renderer and its
depth view with red outlines, all under the validation layer."""

import subprocess
import time
import unittest

from harness import BUILD_DIR, Display, Game, remove_tree, scratch_assets

SHOTS = BUILD_DIR / "screenshots" / "debug"
# Where the "Depth" button of "Debug Render Options" sits on first use (the
# scratch directory starts without a saved window layout).
DEPTH_BUTTON = ("940", "186")


def share_of_colour(path, colour, fuzz="20%"):
    """The share of the picture's pixels within `fuzz` of `colour`."""
    result = subprocess.run(["convert", str(path), "-fuzz", fuzz, "-fill", "black", "+opaque", colour,
                             "-fill", "white", "-opaque", colour, "-format", "%[fx:mean]", "info:"],
                            capture_output=True, text=True, check=True, timeout=60)
    return float(result.stdout)


def differing_pixels(a, b):
    result = subprocess.run(["compare", "-metric", "AE", "-fuzz", "5%", str(a), str(b), "null:"],
                            capture_output=True, text=True, timeout=60)
    return float(result.stderr.split()[0])


class DebugLayerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = Display()

    @classmethod
    def tearDownClass(cls):
        cls.display.close()

    def test_options_debug_renderer_and_depth_view(self):
        workdir = scratch_assets()
        try:
            with Game(self.display, workdir=workdir) as game:
                game.wait_for_window()
                self.assertTrue(game.wait_for_log("Using PhysicalDevice"))
                time.sleep(6)
                game_view = game.screenshot(SHOTS / "01-game.png")
                game.key("i", "o")
                time.sleep(1.5)
                options = game.screenshot(SHOTS / "02-options.png")
                game.key("k")
                time.sleep(1.5)
                normals = game.screenshot(SHOTS / "03-debug-normals.png")
                game.xdotool("mousemove", "--window", game.window, *DEPTH_BUTTON)
                game.xdotool("click", "1")
                time.sleep(1.5)
                depth = game.screenshot(SHOTS / "04-debug-depth.png")
                # Off the UI, or the UI keeps the key for itself.
                game.xdotool("mousemove", "--window", game.window, "640", "600")
                time.sleep(0.5)
                game.key("k")
                time.sleep(1.5)
                back = game.screenshot(SHOTS / "05-game-again.png")
                status = game.quit()
        finally:
            remove_tree(workdir)
        self.assertEqual(status, 0, game.output)
        self.assertEqual(game.validation_messages(), [])
        # Each step changes the picture: UI windows, the normal view, the depth view.
        self.assertGreater(differing_pixels(game_view, options), 10000)
        self.assertGreater(differing_pixels(options, normals), 100000)
        self.assertGreater(differing_pixels(normals, depth), 100000)
        # The depth view is grey with red outlines; leaving the debug
        # renderer brings the game's picture back.
        self.assertGreater(share_of_colour(depth, "red"), 0.0)
        self.assertGreater(differing_pixels(depth, back), 100000)


if __name__ == "__main__":
    unittest.main()
