"""Driving the car: holding the up arrow moves it, and the picture follows."""

import time
import unittest

from tarvik.harness import BUILD_DIR, DisplayTestCase, Game, full_quality_assets, remove_tree
from tarvik.images import mean_difference as difference

SHOTS = BUILD_DIR / "screenshots"
# Mean absolute differences: below STILL the parked car's picture only shows
# its exhaust moving; above MOVED the camera has followed the car elsewhere.
STILL = 0.004
MOVED = 0.01


class VehicleTest(DisplayTestCase):
    def test_holding_up_drives_the_car(self):
        workdir = full_quality_assets()
        self.addCleanup(remove_tree, workdir)
        with Game(self.display, workdir=workdir) as game:
            game.wait_for_window()
            self.assertTrue(game.wait_for_log("Using PhysicalDevice"))
            self.assertTrue(game.wait_for_log("Vehicle texture loaded from disk: "))
            game.wait_until_drawn()
            # The car drops onto the terrain and settles; only then can a change
            # of the picture be put down to driving.
            before, still = self.wait_until_still(game)
            game.key_down("Up")
            try:
                after, moved = self.wait_for_change(game, before)
            finally:
                game.key_up("Up")
            status = game.quit()
        self.assertEqual(status, 0, game.output)
        self.assertEqual(game.validation_messages(), [])
        self.assertRegex(game.output, r"\[info\] Vehicle texture loaded from disk: \d+x\d+ \(\d channels\)")
        # The camera follows the car over new ground, so much of the picture changes.
        self.assertLess(still, STILL)
        self.assertGreater(moved, MOVED, after)

    def wait_until_still(self, game, period=2, timeout=180):
        """A screenshot that differs by less than STILL from one taken `period`
        seconds earlier, and that difference. The game draws at least a frame
        in that time even in the sanitizer build."""
        previous = game.screenshot(SHOTS / "vehicle-settling.png")
        deadline = time.monotonic() + timeout
        while True:
            time.sleep(period)
            current = game.screenshot(SHOTS / "vehicle-before.png")
            change = difference(previous, current)
            if change < STILL or time.monotonic() > deadline:
                return current, change
            previous = game.screenshot(SHOTS / "vehicle-settling.png")

    def wait_for_change(self, game, reference, timeout=120):
        """Screenshots until one differs from the reference by more than MOVED
        (or the time is up): the last one and its difference."""
        deadline = time.monotonic() + timeout
        while True:
            time.sleep(0.5)
            current = game.screenshot(SHOTS / "vehicle-after.png")
            change = difference(reference, current)
            if change > MOVED or time.monotonic() > deadline:
                return current, change

if __name__ == "__main__":
    unittest.main()
