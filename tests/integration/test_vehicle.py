"""Driving the car: holding the up arrow moves it, and the picture follows."""

import subprocess
import time
import unittest

from harness import BUILD_DIR, Display, Game

SHOTS = BUILD_DIR / "screenshots"


def difference(first, second):
    """Mean absolute error between two images, normalised to 0..1."""
    result = subprocess.run(["compare", "-metric", "MAE", str(first), str(second), "null:"],
                            capture_output=True, text=True, timeout=60)
    # "1234.5 (0.0188)": the normalised value is in the parentheses.
    return float(result.stderr.split("(")[1].split(")")[0])


class VehicleTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = Display()

    @classmethod
    def tearDownClass(cls):
        cls.display.close()

    def test_holding_up_drives_the_car(self):
        with Game(self.display) as game:
            game.wait_for_window()
            self.assertTrue(game.wait_for_log("Using PhysicalDevice"))
            self.assertTrue(game.wait_for_log("Vehicle texture loaded from disk: "))
            time.sleep(4)  # the car drops onto the terrain and settles
            before = game.screenshot(SHOTS / "vehicle-before.png")
            game.hold("Up", 3)
            after = game.screenshot(SHOTS / "vehicle-after.png")
            status = game.quit()
        self.assertEqual(status, 0, game.output)
        self.assertEqual(game.validation_messages(), [])
        self.assertRegex(game.output, r"\[info\] Vehicle texture loaded from disk: \d+x\d+ \(\d channels\)")
        # The camera follows the car over new ground, so much of the picture changes.
        self.assertGreater(difference(before, after), 0.01)


if __name__ == "__main__":
    unittest.main()
