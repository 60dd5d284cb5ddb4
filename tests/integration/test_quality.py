"""The picture's quality choice under the validation layer: the Fast quality
read from "imgui.ini" at start draws the 3D passes at 0.45 of the window and
still the game's picture, with the race's clock and counter as sharp as at
Full; Auto, the default, starts there on lavapipe and moves only between
Fast's and Full's scales, no faster than its decisions allow; switching in
the options window while playing rebuilds what it must, and is kept."""

import re
import time
import unittest
from datetime import datetime

from tarvik.harness import BUILD_DIR, DisplayTestCase, Game, full_quality_assets, remove_tree, scratch_assets
from tarvik.hud import CLOCK_BOX
from tarvik.images import box_colour, grey_pixels, rgb_pixels

SHOTS = BUILD_DIR / "screenshots" / "quality"
SKY = (26, 38, 51)  # the clear colour (0.1, 0.15, 0.2) as 8-bit
SETTINGS = "[TarvikDash][Settings]\nQuality={}\n"

# The options window's Quality combo on first use (the scratch directory
# starts without a saved layout) and the entries of its open list, which opens
# above the combo: below it the three entries would not fit in the window.
QUALITY_COMBO = ("120", "647")
QUALITY_ENTRIES = {"Auto": ("60", "580"), "Full": ("60", "600"), "Fast": ("60", "620")}
# The orbit camera keeps the car in the middle of the picture.
CAR_BOX = (555, 315, 170, 85)
# The reduced target the 3D passes draw into at Fast's 0.45 of 1280 x 720.
FAST_TARGET = "3D passes at 576x324 of the window's 1280x720"
AUTO_LINE = re.compile(r"^\[(\d\d:\d\d:\d\d\.\d{3})\] \[info\] Quality: Auto \(scale (\d\.\d\d)\)$", re.M)
TARGET_LINE = re.compile(r"\[info\] 3D passes at (?:(\d+)x(\d+) of the window's|the window's) 1280x720$", re.M)
# The checkpoint counter ("CC/TT") at the top-right corner, as the clock's
# glyphs: five cells of 36 x 48 px, 4 px apart, 12 px from the edge.
COUNTER_BOX = (1280 - 12 - 5 * 36 - 4 * 4, 12, 5 * 36 + 4 * 4, 48)


def paint(p):
    """The car's orange paint, lit or in shadow."""
    return p[0] > 30 and p[0] > 1.4 * p[1] and p[0] > 2 * p[2]


def share(path, box, test):
    found = rgb_pixels(path, box)
    return sum(1 for p in found if test(p)) / max(len(found), 1)


def settle(game, seconds=4):
    """Lets the car fall onto the ground and come to rest."""
    game.wait_for_log("never printed", timeout=seconds)


class QualityTest(DisplayTestCase):
    def wait_for(self, game, name, expected, timeout=180):
        path = SHOTS / name
        deadline = time.monotonic() + timeout
        while True:
            game.screenshot(path)
            if expected(path):
                return path
            if time.monotonic() > deadline or game.process.poll() is not None:
                self.fail(f"{name}: not seen within {timeout} s (last screenshot kept)\n{game.read_output()}")
            time.sleep(0.3)

    def test_fast_from_the_settings_file(self):
        workdir = scratch_assets(replace={"imgui.ini": SETTINGS.format("Fast").encode()})
        try:
            with Game(self.display, workdir=workdir) as game:
                game.wait_for_window()
                self.assertTrue(game.wait_for_log("Quality: Fast"), game.read_output())
                self.assertTrue(game.wait_for_log(FAST_TARGET), game.read_output())
                game.wait_until_drawn()
                settle(game)
                shot = game.screenshot(SHOTS / "fast.png")
                status = game.quit()
        finally:
            remove_tree(workdir)
        self.assertEqual(status, 0, game.output)
        self.assertEqual(game.validation_messages(), [])
        # Still the game's picture: the ground below the sky, the white car.
        for colour in (box_colour(shot, (0, row, 1280, 1)) for row in (500, 600, 700)):
            self.assertGreater(max(abs(a - b) for a, b in zip(colour, SKY)), 20, f"sky colour at the bottom: {colour}")
        self.assertGreater(share(shot, CAR_BOX, paint), 0.2, "no car in the middle")
        self.assertNotIn("Quality: Auto", game.output)

    def test_auto_is_the_default_and_holds_between_fast_and_full(self):
        workdir = scratch_assets()
        try:
            with Game(self.display, workdir=workdir) as game:
                game.wait_for_window()
                # lavapipe rasterizes on the CPU: Auto starts at Fast's scale.
                self.assertTrue(game.wait_for_log("Quality: Auto (scale 0.45)"), game.read_output())
                self.assertTrue(game.wait_for_log(FAST_TARGET), game.read_output())
                game.wait_until_drawn()
                # Long enough for a few of its decisions, driving.
                game.hold("Up", 12)
                game.screenshot(SHOTS / "auto.png")
                status = game.quit()
            kept = (workdir / "imgui.ini").read_text()
        finally:
            remove_tree(workdir)
        self.assertEqual(status, 0, game.output)
        self.assertEqual(game.validation_messages(), [])
        self.assertIn("[TarvikDash][Settings]\nQuality=Auto\n", kept)
        changes = AUTO_LINE.findall(game.output)
        self.assertEqual(changes[0][1], "0.45", game.output)
        scales = [float(scale) for _, scale in changes]
        self.assertTrue(all(0.45 <= scale <= 1.0 for scale in scales), scales)
        # Each change is drawn: the reduced target follows the scale.
        targets = TARGET_LINE.findall(game.output)
        self.assertEqual(len(targets), len(scales), game.output)
        for scale, (width, height) in zip(scales, targets):
            drawn = (int(width), int(height)) if width else (1280, 720)
            self.assertEqual(drawn, (round(1280 * scale), round(720 * scale)), scale)
        # Decisions come a settling time and a 3 s window apart at the least.
        times = [datetime.strptime(at, "%H:%M:%S.%f") for at, _ in changes[1:]]
        for earlier, later in zip(times, times[1:]):
            self.assertGreater((later - earlier).total_seconds() % 86400, 4.0, changes)


    def test_clock_as_sharp_at_fast_as_at_full(self):
        """The clock and the counter are drawn at the window's resolution
        whatever the scene's: the same glyph pixels at Fast as at Full, where
        a scaled-up picture would blur every glyph's edge."""
        shots = {}
        for quality in ("Full", "Fast"):
            workdir = scratch_assets(replace={"imgui.ini": SETTINGS.format(quality).encode()})
            try:
                with Game(self.display, workdir=workdir) as game:
                    game.wait_for_window()
                    if quality == "Fast":  # Full is the default and not announced
                        self.assertTrue(game.wait_for_log("Quality: Fast"), game.read_output())
                    game.wait_until_drawn()
                    shots[quality] = game.screenshot(SHOTS / f"clock-{quality.lower()}.png")
                    status = game.quit()
            finally:
                remove_tree(workdir)
            self.assertEqual(status, 0, game.output)
            self.assertEqual(game.validation_messages(), [])
        for name, box in (("clock", CLOCK_BOX), ("counter", COUNTER_BOX)):
            with self.subTest(name):
                # Only the pure white glyph pixels: the world behind them is
                # drawn coarser at Fast, the glyphs must not be.
                full = grey_pixels(shots["Full"], box, white_only=True)
                fast = grey_pixels(shots["Fast"], box, white_only=True)
                glyph = sum(1 for p in full if p == 255)
                differing = sum(1 for a, b in zip(full, fast) if a != b)
                self.assertGreater(glyph, 500, f"no {name} glyphs at Full")
                # Scaled up from 0.45 of the window's size, about half the
                # glyph pixels lost their pure white; drawn at the window's
                # resolution none do.
                self.assertLess(differing, 0.02 * glyph, f"{differing} of {glyph} {name} glyph pixels differ")

    def choose(self, game, quality):
        """Picks `quality` in the open options window; the pointer has to rest
        on an item before a click counts."""
        for target in (QUALITY_COMBO, QUALITY_ENTRIES[quality]):
            game.xdotool("mousemove", "--window", game.window, *target)
            game.wait_for_log("never printed", timeout=2)
            game.xdotool("click", "1")
            game.wait_for_log("never printed", timeout=2)

    def test_switching_while_playing(self):
        workdir = full_quality_assets()
        try:
            with Game(self.display, workdir=workdir) as game:
                game.wait_for_window()
                game.wait_until_drawn()
                game.key("i", "o")
                self.assertTrue(game.wait_for_log("Quality: Full"), game.read_output())
                self.choose(game, "Fast")
                self.assertTrue(game.wait_for_log("Quality: Fast"), game.read_output())
                fast = self.wait_for(game, "switched-fast.png", lambda path: share(path, CAR_BOX, paint) > 0.2)
                self.choose(game, "Full")
                self.assertTrue(game.wait_for_log("Quality: Full"), game.read_output())
                self.wait_for(game, "switched-full.png", lambda path: share(path, CAR_BOX, paint) > 0.2)
                status = game.quit()
            kept = (workdir / "imgui.ini").read_text()
        finally:
            remove_tree(workdir)
        self.assertEqual(status, 0, game.output)
        self.assertEqual(game.validation_messages(), [])
        self.assertIn("[TarvikDash][Settings]\nQuality=Full\n", kept)
        self.assertTrue(fast.exists())


if __name__ == "__main__":
    unittest.main()
