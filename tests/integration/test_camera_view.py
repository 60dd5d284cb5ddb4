"""The car stays in view: a camera sent under the hill the car stands on is
lifted out of it, a camera circling the car far out sees it through the trees
between them, and the chase camera (C) swings behind the car as it turns."""

import tempfile
import time
import unittest
from pathlib import Path

from tarvik.harness import DisplayTestCase, Game, full_quality_assets, remove_tree
from tarvik.images import rgb_pixels

ARTEFACTS = Path(tempfile.gettempdir()) / "tarvik-test-artefacts"
SIZE = (1280, 720)
# The car's body is orange (about 190, 110, 70 in the sun, darker but of the
# same hue in shade); the terrain's browns and greens have no such pixels.
# The car covers about 7000 such pixels of the window at the start's
# distance, about 600 at 31 m.
MIN_CAR_PIXELS = 150


def car_pixels(path):
    return sum(1 for r, g, b in rgb_pixels(path, (0, 0, *SIZE)) if r >= 70 and g <= 0.62 * r and b <= 0.45 * r)


class CameraViewTest(DisplayTestCase):
    def wait_for_car(self, game, name, timeout=60):
        """A picture with the car in it, or the failure with the last one."""
        deadline = time.monotonic() + timeout
        while True:
            shot = game.screenshot(ARTEFACTS / name)
            count = car_pixels(shot)
            if count >= MIN_CAR_PIXELS:
                return count
            if time.monotonic() > deadline or game.process.poll() is not None:
                self.fail(f"no car in {shot} ({count} car pixels):\n{game.read_output()}")
            time.sleep(1.0)

    def test_the_car_stays_in_view(self):
        # A directory of its own: the chase camera is kept in "imgui.ini",
        # and neither this run nor another may start with it on.
        workdir = full_quality_assets()
        self.addCleanup(remove_tree, workdir)
        with Game(self.display, workdir=workdir) as game:
            game.wait_for_window()
            game.wait_until_drawn()
            self.wait_for_car(game, "camera-start.png", timeout=180)

            # Dragged down as far as it goes the camera would look up at the
            # car from inside the hill.
            with self.subTest("under the hill"):
                game.drag(0, 400)
                self.wait_for_car(game, "camera-under-hill.png")

            # Far out and low, circling the car: trees stand between them in
            # some directions and are thinned out.
            with self.subTest("behind trees"):
                game.drag(0, -300)
                game.wheel(-10)
                for step in range(8):
                    game.drag(157, 0)
                    self.wait_for_car(game, f"camera-around-{step}.png")

            # The chase camera swings behind the car while it turns.
            with self.subTest("chase camera"):
                game.key("c")
                self.assertTrue(game.wait_for_log("Chase camera: ON"), game.read_output())
                game.key_down("Up")
                game.key_down("Left")
                time.sleep(2.0)
                game.key_up("Left")
                game.key_up("Up")
                self.wait_for_car(game, "camera-chase.png")
            status = game.quit()
        self.assertEqual(status, 0, game.output)
        self.assertEqual(game.validation_messages(), [], game.output)


if __name__ == "__main__":
    unittest.main()
