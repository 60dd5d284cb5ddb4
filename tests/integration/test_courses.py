"""Choosing a course on the command line: the listing names every course with
its length, checkpoints and best time; an unknown name is refused with the
names there are; and the real program started on the second course says so in
its log and drives there when the up arrow is held."""

import re
import subprocess
import time
import unittest

from tarvik.harness import BUILD_DIR, PROGRAM, DisplayTestCase, Game
from tarvik.images import mean_difference as difference

SHOTS = BUILD_DIR / "screenshots"
LISTING = re.compile(r"^(\S+) +(\d+) m +(\d+) checkpoints +best (\d\d:\d\d:\d\d|--:--:--) +(.+)$")
# Mean absolute differences of two screenshots: the parked car's picture
# changes by less than STILL; driving, the camera follows the car elsewhere.
STILL = 0.004
MOVED = 0.01


def run(*args):
    return subprocess.run([str(PROGRAM), *args], cwd=BUILD_DIR, capture_output=True, text=True, timeout=120)


def listed_courses():
    result = run("--list-courses")
    assert result.returncode == 0, result.stdout + result.stderr
    return [LISTING.match(line) for line in result.stdout.splitlines()]


class CourseListTest(unittest.TestCase):
    def test_list_courses(self):
        courses = listed_courses()
        self.assertTrue(all(courses), courses)
        self.assertGreaterEqual(len(courses), 5)
        self.assertEqual(courses[0].group(1, 2, 3), ("valley", "689", "12"))
        names = [course.group(1) for course in courses]
        self.assertEqual(len(set(names)), len(names))
        self.assertEqual(len({course.group(2) for course in courses}), len(courses), "all of one length")

    def test_unknown_course(self):
        result = run("--course", "no-such-course")
        self.assertEqual(result.returncode, 2)
        self.assertIn("No course called 'no-such-course'", result.stderr)
        for course in listed_courses():
            self.assertIn(course.group(1), result.stderr)
        self.assertEqual(run("--course").returncode, 2)


class SecondCourseTest(DisplayTestCase):
    def test_second_course_starts_and_drives(self):
        second = listed_courses()[1]
        name, length, checkpoints = second.group(1, 2, 3)
        with Game(self.display, args=["--course", name]) as game:
            game.wait_for_window()
            self.assertTrue(game.wait_for_log(f"Course: {name} ({length} m, {checkpoints} checkpoints)"),
                            game.read_output())
            game.wait_until_drawn()
            before, still = wait_until_still(game)
            game.key_down("Up")
            try:
                after, moved = wait_for_change(game, before)
            finally:
                game.key_up("Up")
            status = game.quit(timeout=180)
        self.assertEqual(status, 0, game.output)
        self.assertEqual(game.validation_messages(), [])
        self.assertNotIn("[error]", game.output)
        self.assertNotIn("[warning]", game.output)
        self.assertNotIn("Course: valley", game.output)
        self.assertLess(still, STILL)
        self.assertGreater(moved, MOVED, after)


def wait_until_still(game, period=2, timeout=180):
    """A screenshot that differs by less than STILL from one `period` seconds
    earlier (the car has landed and settled), and that difference."""
    previous = game.screenshot(SHOTS / "course-settling.png")
    deadline = time.monotonic() + timeout
    while True:
        time.sleep(period)
        current = game.screenshot(SHOTS / "course-before.png")
        change = difference(previous, current)
        if change < STILL or time.monotonic() > deadline:
            return current, change
        previous = game.screenshot(SHOTS / "course-settling.png")


def wait_for_change(game, reference, timeout=120):
    """Screenshots until one differs from the reference by more than MOVED."""
    deadline = time.monotonic() + timeout
    while True:
        time.sleep(0.5)
        current = game.screenshot(SHOTS / "course-after.png")
        change = difference(reference, current)
        if change > MOVED or time.monotonic() > deadline:
            return current, change


if __name__ == "__main__":
    unittest.main()
