"""The terrain under the sky (its missing files are among the bad assets)."""

import tempfile
import unittest
from pathlib import Path

from tarvik.harness import DisplayTestCase, Game, full_quality_assets, remove_tree
from tarvik.images import box_colour

SKY = (26, 38, 51)  # the clear colour (0.1, 0.15, 0.2) as 8-bit


class TerrainTest(DisplayTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.artefacts = Path(tempfile.gettempdir()) / "tarvik-test-artefacts"

    def test_terrain_is_drawn_below_the_sky(self):
        workdir = full_quality_assets()
        self.addCleanup(remove_tree, workdir)
        with Game(self.display, workdir=workdir) as game:
            game.wait_for_window()
            self.assertTrue(game.wait_for_log("Heightmap loaded from disk: 512x512 (1 channels)"))
            game.wait_until_drawn()
            game.wait_for_log("never printed", timeout=2)
            shot = game.screenshot(self.artefacts / "terrain.png")
            status = game.quit()
        self.assertEqual(status, 0, game.output)
        self.assertEqual(game.validation_messages(), [])
        # The ground fills the lower half: neither the clear colour nor black.
        for colour in (box_colour(shot, (0, row, 1280, 1)) for row in (500, 600, 700)):
            self.assertGreater(max(abs(a - b) for a, b in zip(colour, SKY)), 20, f"sky colour at the bottom: {colour}")
            self.assertGreater(sum(colour), 60, f"nothing drawn at the bottom: {colour}")


if __name__ == "__main__":
    unittest.main()
