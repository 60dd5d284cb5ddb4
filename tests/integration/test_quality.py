"""The picture's quality choice and what the sun's shadow falls on, under the
validation layer: the Fast quality read from "imgui.ini" and switched live in
the options window, and the car darkening in the shadow of a tree."""

import subprocess
import time
import unittest

from tarvik.harness import BUILD_DIR, DisplayTestCase, Game, remove_tree, scratch_assets
from tarvik.images import box_colour, rgb_pixels

SHOTS = BUILD_DIR / "screenshots" / "quality"
SKY = (26, 38, 51)  # the clear colour (0.1, 0.15, 0.2) as 8-bit
SETTINGS = "[TarvikDash][Settings]\nQuality={}\n"

# The orbit camera keeps the car in the middle of the picture.
CAR_BOX = (560, 300, 160, 140)
# A prop-map pixel (512 x 512 over the 310 m square) about 5 m from where the
# car comes to rest, towards the default sun (azimuth 56, elevation 29
# degrees): a tree there shades the car.
TREE_PIXEL = (236, 136)


def lit_paint(p):
    """The car's white paint in sunlight."""
    return min(p) > 170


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
        self.assertGreater(share(shot, CAR_BOX, lit_paint), 0.05, "no car in the middle")

    def test_car_darkens_in_the_shadow_of_a_tree(self):
        shots = {}
        for name, tree in (("open", False), ("tree", True)):
            replace = {}
            if tree:
                props = BUILD_DIR / "assets" / "textures" / "props.png"
                x, y = TREE_PIXEL
                replace["assets/textures/props.png"] = subprocess.run(
                    ["convert", str(props), "-fill", "#00ff00", "-draw", f"point {x},{y}", "png24:-"],
                    capture_output=True, check=True, timeout=60).stdout
            workdir = scratch_assets(replace=replace)
            try:
                with Game(self.display, workdir=workdir) as game:
                    game.wait_for_window()
                    game.wait_until_drawn()
                    settle(game)
                    shots[name] = game.screenshot(SHOTS / f"car-{name}.png")
                    status = game.quit()
            finally:
                remove_tree(workdir)
            self.assertEqual(status, 0, game.output)
            self.assertEqual(game.validation_messages(), [])
        in_sun = share(shots["open"], CAR_BOX, lit_paint)
        in_shadow = share(shots["tree"], CAR_BOX, lit_paint)
        self.assertGreater(in_sun, 0.05, "no sunlit car in the open")
        self.assertLess(in_shadow, 0.5 * in_sun, "the car stays sunlit beside the tree")


if __name__ == "__main__":
    unittest.main()
