"""A tree between the camera and the car is thinned out so the car shows
through it, and shows as a thinned tree: the outline pass draws no black
stipple over its dithered holes."""

import tempfile
import time
import unittest
from pathlib import Path

from tarvik.harness import CHECKPOINT, TREE, DisplayTestCase, Game, map_pixel, prop_map, remove_tree, scratch_assets
from tarvik.images import rgb_pixels

ARTEFACTS = Path(tempfile.gettempdir()) / "tarvik-test-artefacts"
SPAWN = (-7.5, -70.0)
# The orbit camera starts 15 m from the car at yaw 90 degrees and pitch 0.5
# rad: 13.2 m towards +x and 7.2 m up. A tree 6 m from the car towards it
# stands on the line of sight, which crosses its crown about 3 m up.
IN_THE_WAY = (SPAWN[0] + 6.0, SPAWN[1])
FAR_AWAY = (SPAWN[0] + 100.0, SPAWN[1] + 100.0)
# The middle of the picture, where the car and the tree in front of it are.
MIDDLE = (340, 70, 600, 500)


def props_with_tree(x, z):
    """A prop map with one tree at (x, z) and one checkpoint far away."""
    return prop_map((*map_pixel(x, z), TREE), (256, 460, CHECKPOINT))


def counts(path):
    """The outline's black pixels and the car's orange body pixels (as
    the camera test tells them) in the middle of the picture."""
    pixels = rgb_pixels(path, MIDDLE)
    dark = sum(1 for p in pixels if max(p) < 8)
    car = sum(1 for r, g, b in pixels if r >= 70 and g <= 0.62 * r and b <= 0.45 * r)
    return dark, car


class TreeFadeTest(DisplayTestCase):
    def picture(self, tree, name):
        workdir = scratch_assets(replace={"assets/textures/props.png": props_with_tree(*tree)})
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

    def test_tree_in_the_way_is_thinned_without_stipple(self):
        clear_dark, clear_car = counts(self.picture(FAR_AWAY, "fade-clear.png"))
        faded_dark, faded_car = counts(self.picture(IN_THE_WAY, "fade-tree.png"))
        self.assertGreater(clear_car, 2000, "the car is in the picture without the tree")
        # The car shows through the thinned tree.
        self.assertGreater(faded_car, 0.3 * clear_car, "the car shows through the tree")
        # The tree's own outline adds about 3300 black pixels; with every
        # hole of the dither outlined there were about 13500.
        self.assertLess(faded_dark, clear_dark + 6000, "black outline pixels over the faded tree")


if __name__ == "__main__":
    unittest.main()
