"""The player's menu in the running game: P pauses the race (the clock and
the car stop while it is open, even with a drive key held), its lines are
chosen with the arrows and Return, a setting changed there is applied and
kept, and Quit ends the game cleanly. The keys panel shows on the first run
only, until the player drives. The course list switches course in place, and
the best run replays from the menu."""

import re
import time
import unittest

from tarvik import images
from tarvik.harness import BUILD_DIR, Display, DisplayTestCase, Game, one_checkpoint_props, remove_tree, scratch_assets

PAUSED = re.compile(r"Menu opened; the race is paused at (\d\d:\d\d:\d\d)")
GOES_ON = re.compile(r"Menu closed; the race goes on at (\d\d:\d\d:\d\d)")
# The keys panel sits in the window's bottom right corner.
HINT_BOX = (1280 - 330, 720 - 200, 300, 170)


def hint_colours(game):
    x, y, width, height = HINT_BOX
    return images.box_colour(images.screenshot(game.display.env(), game.window), (x, y, width, height))


class MenuTest(DisplayTestCase):
    def test_the_menu_pauses_the_race_changes_settings_and_quits(self):
        workdir = scratch_assets()
        try:
            with Game(self.display, workdir=workdir) as game:
                game.wait_for_window()
                game.wait_until_drawn()
                first_run = hint_colours(game)
                game.hold("Up", 1.5)
                game.key_down("Up")
                try:
                    game.key("p")
                    self.assertTrue(game.wait_for_log("Menu opened", timeout=60), game.read_output())
                    time.sleep(2.0)  # Up held all along: a running race would move on
                    game.key("p")
                    self.assertTrue(game.wait_for_log("Menu closed", timeout=60), game.read_output())
                finally:
                    game.key_up("Up")
                # Settings (fifth line), Quality one step to the right: from Auto to Full.
                game.key("p")
                self.assertTrue(game.wait_for_log("Menu opened", timeout=60))
                game.key("Down", "Down", "Down", "Down", "Return", "Right")
                self.assertTrue(game.wait_for_log("Quality: Full", timeout=60), game.read_output())
                game.key("BackSpace")  # recovering works with the menu open
                self.assertTrue(game.wait_for_log("Car recovered.", timeout=60), game.read_output())
                game.key("Right")  # on to Fast
                self.assertTrue(game.wait_for_log("Quality: Fast", timeout=60), game.read_output())
                game.key("Up", "Return")  # up past the top to Back: the main page, on Settings
                game.key("Down", "Return")  # Quit, the last line of the main page
                status = game.finish(timeout=180)
            kept = (workdir / "imgui.ini").read_text()
            with Game(self.display, workdir=workdir) as again:
                again.wait_for_window()
                again.wait_until_drawn()
                time.sleep(1.0)
                second_run = hint_colours(again)
                again_status = again.quit(timeout=180)
        finally:
            remove_tree(workdir)
        self.assertEqual(status, 0, game.output)
        self.assertEqual(again_status, 0, again.output)
        paused = PAUSED.search(game.output)
        going_on = GOES_ON.search(game.output)
        self.assertIsNotNone(paused, game.output)
        self.assertIsNotNone(going_on, game.output)
        self.assertNotEqual(paused.group(1), "00:00:00", "the race was running when the menu opened")
        self.assertEqual(paused.group(1), going_on.group(1), "the clock stood still while the menu was open")
        self.assertIn("KeysHint=0", kept)
        self.assertIn("Quality=Fast", kept)
        self.assertNotEqual(first_run, second_run, "the keys panel shows on the first run only")
        self.assertEqual(game.validation_messages() + again.validation_messages(), [])
        self.assertNotIn("[error]", game.output + again.output)


class CourseSwitchTest(unittest.TestCase):
    """The menu's course list builds the second course in place of the first;
    a finish there is that course's record alone, with its medal, and the
    menu replays it to the same time."""

    def test_switching_course_records_the_finish_for_that_course_and_replays_it(self):
        course = (BUILD_DIR / "assets" / "courses" / "meadow.course").read_text()
        x, z, _heading = (float(v) for v in re.search(r"^Start=(.*)$", course, re.M).group(1).split())
        workdir = scratch_assets(replace={"assets/courses/meadow/props.png": one_checkpoint_props(x, z)})
        try:
            with Display() as display, Game(display, workdir=workdir) as game:
                game.wait_for_window()
                self.assertTrue(game.wait_for_log("Course: valley", timeout=180), game.read_output())
                game.wait_until_drawn()
                # Course (fourth line), then the next course in the list.
                game.key("p", "Down", "Down", "Down", "Return", "Down", "Return")
                self.assertTrue(game.wait_for_log("Course: meadow (516 m, 1 checkpoints)", timeout=180),
                                game.read_output())
                game.key("Up")
                self.assertTrue(game.wait_for_log("New best time: ", timeout=180), game.read_output())
                # Watch best run: the third line.
                game.key("p", "Down", "Down", "Return")
                self.assertTrue(game.wait_for_log("Replay finished in ", timeout=180), game.read_output())
                status = game.quit(timeout=180)
            meadow = (workdir / "records-meadow.txt").read_text()
            valley_written = (workdir / "records.txt").exists()
            kept = (workdir / "imgui.ini").read_text()
        finally:
            remove_tree(workdir)
        self.assertEqual(status, 0, game.output)
        self.assertEqual(game.validation_messages(), [])
        self.assertNotIn("[error]", game.output)
        self.assertFalse(valley_written, "the valley's records are not touched by the meadow's finish")
        self.assertTrue(meadow.startswith("TarvikDashRecords 2\n"), meadow[:200])
        finished = re.search(r"Finished in (\d\d:\d\d:\d\d)", game.output).group(1)
        self.assertIn("Medal: Gold", game.output)
        self.assertIn("Medal Gold\n", meadow)
        self.assertIn(f"Replay of the best run: {finished}", game.output)
        self.assertIn(f"Replay finished in {finished}", game.output)
        self.assertIn("Course=meadow", kept)


if __name__ == "__main__":
    unittest.main()
