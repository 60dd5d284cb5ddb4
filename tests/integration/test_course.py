"""The course in the running game: the race clock starts with the first key
press, and checkpoints, trees and the timer draw without validation messages."""

import os
import time
import unittest
from pathlib import Path

from tarvik.harness import (BUILD_DIR, Display, DisplayTestCase, Game, full_quality_assets, one_checkpoint_props,
                            remove_tree, scratch_assets)
from tarvik.hud import changed_share, wait_for_clock

SHOT_DIR = Path(os.environ.get("TARVIK_SHOT_DIR", BUILD_DIR / "test-screens"))


def clock_moves(game, reference, path, threshold=0.04, timeout=60):
    """The largest share of changed clock pixels seen against the reference
    shot, polling until it passes the threshold: a build with the sanitizers
    and the validation layer may draw less than a frame a second, so the
    picture a fixed wait later can still show the first hundredths."""
    deadline = time.monotonic() + timeout
    largest = 0.0
    while time.monotonic() < deadline:
        time.sleep(0.5)
        largest = max(largest, changed_share(reference, game.screenshot(path)))
        if largest > threshold:
            break
    return largest


class CourseTest(DisplayTestCase):
    def test_clock_starts_on_first_key_press(self):
        workdir = full_quality_assets()
        self.addCleanup(remove_tree, workdir)
        with Game(self.display, workdir=workdir) as game:
            game.wait_for_window()
            self.assertTrue(game.wait_for_log("Tree texture loaded from disk"))
            before = wait_for_clock(game, SHOT_DIR / "course-before.png")
            time.sleep(0.5)
            still = game.screenshot(SHOT_DIR / "course-still.png")
            game.key("Up")
            running = clock_moves(game, before, SHOT_DIR / "course-after.png")
            status = game.quit(timeout=180)
        self.assertEqual(status, 0, game.output)
        self.assertEqual(game.validation_messages(), [])
        self.assertNotIn("[error]", game.output)
        self.assertNotIn("[warning]", game.output)
        # Before any key the clock stands still; after one it runs. The outline
        # pass may draw a few scenery edges across the glyphs, so a small
        # share of changed pixels is allowed while the clock stands.
        self.assertLess(changed_share(before, still), 0.02)
        self.assertGreater(running, 0.04)


class OneCheckpointCourseTest(unittest.TestCase):
    """A prop map whose only checkpoint stands at the spawn point: nothing is
    collected while the clock waits; after the first key press the car
    collects it as soon as it lands, and the race is over."""

    def test_single_checkpoint_at_the_spawn_point_is_collected(self):
        workdir = scratch_assets(replace={"assets/textures/props.png": one_checkpoint_props()})
        try:
            with Display() as display, Game(display, workdir=workdir) as game:
                game.wait_for_window()
                game.wait_until_drawn()
                # The car lands within reach meanwhile: no collection without
                # the clock.
                self.assertFalse(game.wait_for_log("All checkpoints collected!", timeout=8), game.read_output())
                game.key("Up")
                self.assertTrue(game.wait_for_log("All checkpoints collected!", timeout=180), game.read_output())
                status = game.quit(timeout=180)
        finally:
            remove_tree(workdir)
        self.assertEqual(status, 0, game.output)
        self.assertEqual(game.output.count("All checkpoints collected!"), 1)
        self.assertEqual(game.validation_messages(), [])


if __name__ == "__main__":
    unittest.main()
