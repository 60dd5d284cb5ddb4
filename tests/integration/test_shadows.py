"""The car is lit through the same cascaded shadow lookup as the ground: a tree
standing between the car and the sun darkens the car's sunlit surfaces in
the picture, compared with the same start without that tree."""

import math
import tempfile
import time
import unittest
from pathlib import Path

from tarvik.harness import CHECKPOINT, TREE, DisplayTestCase, Game, full_quality_assets, map_pixel, prop_map, remove_tree
from tarvik.images import rgb_pixels

ARTEFACTS = Path(tempfile.gettempdir()) / "tarvik-test-artefacts"
SIZE = (1280, 720)
SPAWN = (-7.5, -70.0)
# The default sun: azimuth 56 degrees, elevation 29 degrees; light travels
# along (cos e sin a, -sin e, cos e cos a), so the sun stands the other way.
AZIMUTH = math.radians(56.0)
TOWARDS_SUN = (-math.sin(AZIMUTH), -math.cos(AZIMUTH))


def props_with_tree(x, z):
    """A prop map with one tree at (x, z) and one checkpoint far away."""
    return prop_map((*map_pixel(x, z), TREE), (256, 460, CHECKPOINT))


def car_brightness(path):
    """How many of the car's orange body pixels the picture has (the same test
    as the camera test's), and their mean brightness."""
    values = [r + g + b for r, g, b in rgb_pixels(path, (0, 0, *SIZE))
              if r >= 70 and g <= 0.62 * r and b <= 0.45 * r]
    return len(values), (sum(values) / len(values) if values else 0.0)


class CarInTreeShadowTest(DisplayTestCase):
    def picture(self, tree, name):
        workdir = full_quality_assets(replace={"assets/textures/props.png": props_with_tree(*tree)})
        self.addCleanup(remove_tree, workdir)
        with Game(self.display, workdir=workdir) as game:
            game.wait_for_window()
            game.wait_until_drawn()
            # The car falls onto the ground at the start; wait until it rests.
            time.sleep(6.0)
            shot = game.screenshot(ARTEFACTS / name)
            status = game.quit()
        self.assertEqual(status, 0, game.output)
        self.assertEqual(game.validation_messages(), [], game.output)
        return shot

    def test_tree_between_car_and_sun_darkens_the_car(self):
        # 7 m from the car towards the sun the rays from the car to the sun
        # pass about 4 m above the ground, through the tree's crown.
        near = (SPAWN[0] + 7.0 * TOWARDS_SUN[0], SPAWN[1] + 7.0 * TOWARDS_SUN[1])
        far = (SPAWN[0] + 100.0, SPAWN[1] + 100.0)
        lit_count, lit = car_brightness(self.picture(far, "shadow-car-lit.png"))
        shaded_count, shaded = car_brightness(self.picture(near, "shadow-car-shaded.png"))
        # Measured: about 283 without the tree and 226 under it; without the
        # shadow lookup on the car both would be the same.
        self.assertGreater(lit_count, 2000, "the car is in the picture without the tree")
        self.assertGreater(shaded_count, 1000, "the car is in the picture under the tree")
        self.assertLess(shaded, 0.9 * lit, f"car brightness {shaded:.0f} under the tree, {lit:.0f} without")


if __name__ == "__main__":
    unittest.main()
