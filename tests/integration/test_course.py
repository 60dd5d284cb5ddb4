"""The course in the running game: the race clock starts with the first key
press, and checkpoints, trees and the timer draw without validation messages."""

import os
import subprocess
import time
import unittest
from pathlib import Path

from harness import BUILD_DIR, Display, Game

SHOT_DIR = Path(os.environ.get("TARVIK_SHOT_DIR", BUILD_DIR / "test-screens"))

# The clock's glyphs: 8 cells of 36 x 48 px from (12, 12), 4 px apart; the
# hundredths are the last two.
CLOCK_BOX = (12, 12, 12 + 8 * 36 + 7 * 4, 12 + 48)


def region_pixels(path, box):
    """The RGB bytes of a box of a screenshot, through ImageMagick."""
    left, top, right, bottom = box
    out = subprocess.run(["convert", str(path), "-crop", f"{right - left}x{bottom - top}+{left}+{top}",
                          "+repage", "-depth", "8", "rgb:-"], check=True, capture_output=True, timeout=60)
    return out.stdout


def wait_for_first_frame(game, path, timeout=180):
    """A screenshot once the window shows the clock (it cannot be taken
    before the world is built and the first frame presented)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            game.screenshot(path)
            if len(set(region_pixels(path, CLOCK_BOX))) > 1:
                return path
        except Exception:  # the window is not viewable yet
            pass
        time.sleep(0.5)
    raise TimeoutError("the game drew no frame")


class CourseTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = Display()

    @classmethod
    def tearDownClass(cls):
        cls.display.close()

    def test_clock_starts_on_first_key_press(self):
        with Game(self.display) as game:
            game.wait_for_window()
            self.assertTrue(game.wait_for_log("Tree texture loaded from disk"))
            before = wait_for_first_frame(game, SHOT_DIR / "course-before.png")
            time.sleep(0.5)
            still = game.screenshot(SHOT_DIR / "course-still.png")
            game.key("Up")
            time.sleep(2)
            after = game.screenshot(SHOT_DIR / "course-after.png")
            status = game.quit(timeout=180)
        self.assertEqual(status, 0, game.output)
        self.assertEqual(game.validation_messages(), [])
        self.assertNotIn("[error]", game.output)
        self.assertNotIn("[warning]", game.output)
        # Before any key the clock stands still; after one it runs.
        self.assertEqual(region_pixels(before, CLOCK_BOX), region_pixels(still, CLOCK_BOX))
        self.assertNotEqual(region_pixels(before, CLOCK_BOX), region_pixels(after, CLOCK_BOX))


if __name__ == "__main__":
    unittest.main()
