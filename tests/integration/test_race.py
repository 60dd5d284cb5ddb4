"""Racing again in the running game: R puts the clock back to 00:00:00 and
the car back at the start; a finish keeps the best time in the records file,
a broken records file is set aside, and the next start reports the best time."""

import math
import os
import time
import unittest
from pathlib import Path

from tarvik import harness, hud, images
from tarvik.harness import (BUILD_DIR, Display, DisplayTestCase, Game, full_quality_assets, one_checkpoint_props,
                            remove_tree, scratch_assets)
from tarvik.hud import changed_share, wait_for_clock

SHOT_DIR = Path(os.environ.get("TARVIK_SHOT_DIR", BUILD_DIR / "test-screens"))


class CameraReader:
    """The camera position off the heads-up window (shown with I). The orbit
    camera keeps its distance and angles, so it moves with the car."""

    def __init__(self, game):
        self.game = game
        self.pixels = images.WindowPixels(game.display.name)
        self.reader = hud.PositionReader(harness.BUILD_DIR / "assets" / "fonts" / "GeistMono-Regular.ttf")

    def read(self):
        x, y, width, height = hud.NUMBERS_BOX
        data = self.pixels.region(self.game.window, x, y, width, height)
        return None if data is None else self.reader.position(images.grey_rows(data, width, height, 4))

    def settled(self, timeout=120):
        """The position once two readings a second apart agree within 5 cm."""
        deadline = time.monotonic() + timeout
        last = None
        while time.monotonic() < deadline:
            now = self.read()
            if now is not None and last is not None and math.dist(now, last) < 0.05:
                return now
            last = now
            time.sleep(1.0)
        raise TimeoutError(f"the camera did not come to rest (last {last})")

    def near(self, target, within, timeout=120):
        """The first position within `within` metres of `target`, or the last
        one read when none came that close in time (a slow build may still
        show the car falling when two readings first agree)."""
        deadline = time.monotonic() + timeout
        last = None
        while time.monotonic() < deadline:
            now = self.read()
            if now is not None:
                last = now
                if math.dist(now, target) < within:
                    return now
            time.sleep(0.5)
        return last

    def close(self):
        self.pixels.close()


def drive_off(game, camera, start, metres=3.0, timeout=60):
    """Holds Up until the car is `metres` from `start` (a loaded machine may
    draw only a few frames a second); returns where it got to."""
    game.key_down("Up")
    try:
        deadline = time.monotonic() + timeout
        where = start
        while time.monotonic() < deadline:
            where = camera.read() or where
            if math.dist(start, where) > metres:
                break
            time.sleep(0.2)
        return where
    finally:
        game.key_up("Up")


class RestartTest(DisplayTestCase):
    def test_r_after_driving_shows_the_start_again(self):
        workdir = full_quality_assets()
        try:
            with Game(self.display, workdir=workdir) as game:
                game.wait_for_window()
                before = wait_for_clock(game, SHOT_DIR / "race-before.png")
                game.key("i")  # the heads-up window; also starts the clock
                camera = CameraReader(game)
                try:
                    start = camera.settled()
                    driven = drive_off(game, camera, start)
                    # A fast machine gets there within a second, when the clock
                    # has changed few of its digits yet: give it a few seconds.
                    deadline = time.monotonic() + 20
                    running = game.screenshot(SHOT_DIR / "race-running.png")
                    while changed_share(before, running) <= 0.04 and time.monotonic() < deadline:
                        time.sleep(0.5)
                        running = game.screenshot(SHOT_DIR / "race-running.png")
                    game.key("r")
                    self.assertTrue(game.wait_for_log("Race restarted."), game.read_output())
                    back = camera.near(start, 0.5)
                finally:
                    camera.close()
                time.sleep(1.0)
                after = game.screenshot(SHOT_DIR / "race-restarted.png")
                time.sleep(1.0)
                still = game.screenshot(SHOT_DIR / "race-restarted-still.png")
                status = game.quit(timeout=180)
        finally:
            remove_tree(workdir)
        self.assertEqual(status, 0, game.output)
        self.assertEqual(game.validation_messages(), [])
        self.assertNotIn("[error]", game.output)
        self.assertGreater(math.dist(start, driven), 3.0, "the car drove off")  # drive_off's target
        self.assertGreater(changed_share(before, running), 0.04, "the clock ran")
        # 00:00:00 again, and it waits for the next key press (the heads-up
        # window shown since, and a car that may settle a little differently,
        # change about 2 % of the picture; the running clock changes over 4 %).
        self.assertLess(changed_share(before, after), 0.03)
        self.assertLess(changed_share(after, still), 0.03)
        self.assertLess(math.dist(start, back), 0.5, f"the car is back at the start: {start} and {back}")


class RecordsTest(unittest.TestCase):
    """A course of one checkpoint at the spawn point: the first key press
    starts the clock, and the car collects the checkpoint as soon as it lands
    with the clock running, so the race is over at once. Its record is proved
    by its replay before it is kept."""

    def test_a_finish_is_kept_and_reported_at_the_next_start(self):
        workdir = scratch_assets(replace={"assets/textures/props.png": one_checkpoint_props(),
                                          "records.txt": b"\x00garbage\n"})
        records = workdir / "records.txt"
        try:
            with Display() as display:
                with Game(display, workdir=workdir) as game:
                    game.wait_for_window()
                    game.key("Up")
                    self.assertTrue(game.wait_for_log("All checkpoints collected!", timeout=180), game.read_output())
                    self.assertTrue(game.wait_for_log("New best time: ", timeout=120), game.read_output())
                    first = game.quit(timeout=180)
                kept = records.read_text() if records.exists() else ""
                with Game(display, workdir=workdir) as again:
                    again.wait_for_window()
                    self.assertTrue(again.wait_for_log("Best time: ", timeout=180), again.read_output())
                    second = again.quit(timeout=180)
            aside = (workdir / "records.txt.bad").read_bytes()
        finally:
            remove_tree(workdir)
        self.assertEqual(first, 0, game.output)
        self.assertEqual(second, 0, again.output)
        self.assertIn("Records file 'records.txt' cannot be read", game.output)
        self.assertIn("kept aside as 'records.txt.bad'", game.output)
        self.assertEqual(aside, b"\x00garbage\n")
        self.assertTrue(kept.startswith("TarvikDashRecords 2\n"), kept[:200])
        finished = [line for line in game.output.splitlines() if "Finished in " in line]
        self.assertEqual(len(finished), 1, game.output)
        shown = finished[0].split("Finished in ")[1].strip()
        self.assertIn(f"New best time: {shown}", game.output)
        self.assertIn(f"Best time: {shown}", again.output)
        self.assertEqual(game.validation_messages() + again.validation_messages(), [])


if __name__ == "__main__":
    unittest.main()
