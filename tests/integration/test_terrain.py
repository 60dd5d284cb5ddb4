"""The terrain under the sky, and the fatal messages for its missing files."""

import subprocess
import tempfile
import unittest
from pathlib import Path

from harness import Display, Game, remove_tree, scratch_assets

SKY = (26, 38, 51)  # the clear colour (0.1, 0.15, 0.2) as 8-bit


def pixel_rows(path, rows):
    """Mean colour of the given image rows, via ImageMagick."""
    result = []
    for row in rows:
        out = subprocess.run(["convert", str(path), "-crop", f"1280x1+0+{row}", "-resize", "1x1!",
                              "-format", "%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]", "info:"],
                             capture_output=True, text=True, check=True).stdout
        result.append(tuple(int(v) for v in out.split()))
    return result


class TerrainTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = Display()
        cls.artefacts = Path(tempfile.gettempdir()) / "tarvik-test-artefacts"

    @classmethod
    def tearDownClass(cls):
        cls.display.close()

    def test_terrain_is_drawn_below_the_sky(self):
        with Game(self.display) as game:
            game.wait_for_window()
            self.assertTrue(game.wait_for_log("Heightmap loaded from disk: 512x512 (1 channels)"))
            game.wait_until_drawn()
            game.wait_for_log("never printed", timeout=2)
            shot = game.screenshot(self.artefacts / "terrain.png")
            status = game.quit()
        self.assertEqual(status, 0, game.output)
        self.assertEqual(game.validation_messages(), [])
        # The ground fills the lower half: neither the clear colour nor black.
        for colour in pixel_rows(shot, [500, 600, 700]):
            self.assertGreater(max(abs(a - b) for a, b in zip(colour, SKY)), 20, f"sky colour at the bottom: {colour}")
            self.assertGreater(sum(colour), 60, f"nothing drawn at the bottom: {colour}")

    def test_missing_terrain_files_are_fatal(self):
        cases = {
            "assets/textures/heightmap.png": "Failed to load heightmap: assets/textures/heightmap.png",
            "assets/textures/terrain_side.png": "Failed to load terrain texture: assets/textures/terrain_side.png",
        }
        for missing, message in cases.items():
            with self.subTest(missing=missing):
                workdir = scratch_assets(remove={missing})
                try:
                    with Game(self.display, workdir=workdir) as game:
                        status = game.finish()
                finally:
                    remove_tree(workdir)
                self.assertEqual(status, 1, game.output)
                self.assertIn(f"[critical] {message}", game.output)


if __name__ == "__main__":
    unittest.main()
