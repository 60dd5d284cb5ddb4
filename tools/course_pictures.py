"""One picture of each course: the game started on it on a virtual display,
the camera lifted and pulled back from the car at the start, the window saved
as a small JPEG per course (docs/courses/NAME.jpg for the README).

    tools/env python3 tools/course_pictures.py [FOLDER]
"""

import subprocess
import sys
import tempfile
import time
from pathlib import Path

from tarvik.harness import BUILD_DIR, PROGRAM, Display, Game

PULL_BACK = 30   # wheel clicks, a metre each, from the start's 15 m
LIFT = -80       # pixels of upward drag: a steeper look down onto the course
SIZE = "640x360"


def course_names():
    listing = subprocess.run([str(PROGRAM), "--list-courses"], cwd=BUILD_DIR, capture_output=True, text=True,
                             check=True, timeout=120).stdout
    return [line.split()[0] for line in listing.splitlines() if line.strip()]


def main():
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "docs" / "courses")
    folder.mkdir(parents=True, exist_ok=True)
    with Display() as display, tempfile.TemporaryDirectory() as scratch:
        for name in course_names():
            with Game(display, validation=False, args=["--course", name]) as game:
                game.wait_for_window(300)
                game.wait_until_drawn(300)
                time.sleep(4)  # the car lands and settles
                game.drag(0, LIFT)
                game.wheel(-PULL_BACK)
                time.sleep(4)
                shot = game.screenshot(Path(scratch) / f"{name}.png")
                game.quit(timeout=120)
            target = folder / f"{name}.jpg"
            subprocess.run(["convert", str(shot), "-resize", SIZE, "-quality", "85", str(target)], check=True,
                           timeout=60)
            print(target)


if __name__ == "__main__":
    main()
