"""The scripted demo drive: plays the game on a private Xvfb display and
drives the planned route along the course until the race is finished (or a
time limit passes), then prints the time the game took. It saves screenshots,
one contact sheet, the finish panel and a short animated picture of the drive
into the folder given, and prints the frame rate it saw (counted by Mesa's
overlay layer, outside the program).

    demo.py [OUT] [--course NAME] [--limit SECONDS]

--course drives that course (the game's first by default); --limit ends the
drive after that many seconds of wall time."""

import argparse
import re
import subprocess
import sys
import threading
import time
from pathlib import Path

from tarvik import harness, images, play
from tarvik.harness import Display, Game, remove_tree, scratch_assets

DRIVE_LIMIT = 900  # seconds of wall time (a loaded 2-core machine may draw 2 frames a second)
SHOT_EVERY = 15  # seconds
ANIMATION_FRAMES = 24  # from the start of the drive
ANIMATION_EVERY = 0.5  # seconds between its frames, at least
ANIMATION_SIZE = "400x225"
# The demo's own working directory asks for the cheaper picture.
SETTINGS = b"[TarvikDash][Settings]\nQuality=Fast\n"
FINISHED = re.compile(r"Finished in (\d\d:\d\d:\d\d)")


class Animation(threading.Thread):
    """Grabs small frames of the window in the background from the start of
    the drive."""

    def __init__(self, game, folder):
        super().__init__(daemon=True)
        self.game = game
        self.folder = folder
        self.frames = []
        self.stop = threading.Event()

    def run(self):
        while len(self.frames) < ANIMATION_FRAMES and not self.stop.is_set():
            started = time.monotonic()
            try:
                png = images.screenshot(self.game.display.env(), self.game.window)
                path = self.folder / f"frame-{len(self.frames):03d}.png"
                subprocess.run(["convert", "png:-", "-resize", ANIMATION_SIZE, str(path)], input=png, check=True,
                               capture_output=True, timeout=60)
                self.frames.append(path)
            except (subprocess.SubprocessError, OSError):
                pass  # a frame lost; the animation goes on without it
            self.stop.wait(max(0.0, ANIMATION_EVERY - (time.monotonic() - started)))


def make_animation(frames, target):
    subprocess.run(["convert", "-delay", str(int(ANIMATION_EVERY * 100)), "-loop", "0", *map(str, frames),
                    "-colors", "128", "-layers", "Optimize", str(target)], check=True, timeout=300)


def main():
    parser = argparse.ArgumentParser(description="The scripted demo drive.")
    parser.add_argument("out", nargs="?", default="out", help="folder for the pictures")
    parser.add_argument("--course", help="the course's short name (tarvik-dash --list-courses)")
    parser.add_argument("--limit", type=float, default=DRIVE_LIMIT, help="seconds of wall time to drive")
    options = parser.parse_args()
    out = Path(options.out).resolve()
    game_args = ["--course", options.course] if options.course else []
    out.mkdir(parents=True, exist_ok=True)
    for old in [*out.glob("*.png"), *out.glob("*.gif"), *out.glob("*.jpg")]:
        old.unlink()
    frames_dir = out / "animation"
    frames_dir.mkdir(exist_ok=True)
    for old in frames_dir.glob("*.png"):
        old.unlink()
    shots = []
    counter = play.FrameCounter(out / "frames.txt")
    assets = scratch_assets(replace={"imgui.ini": SETTINGS})  # a fresh layout and no records
    finish_shot = out / "finish.png"
    try:
        with Display() as display, Game(display, workdir=assets, validation=False, extra_env=counter.env,
                                      args=game_args) as game:
            game.wait_for_window(300)
            game.wait_until_drawn(300)
            time.sleep(1)
            shots.append(game.screenshot(out / "01-start.png"))
            game.key("i")  # the heads-up window: GPU, frame rate, camera position
            first = len(counter.rows())

            started = time.monotonic()

            def shoot(now):
                number = int((now - started) // SHOT_EVERY)
                if number >= 1 and len(shots) < number + 1:
                    shots.append(game.screenshot(out / f"{len(shots) + 1:02d}-drive-{int(now - started):03d}s.png"))

            animation = Animation(game, frames_dir)
            animation.start()
            autopilot = play.Autopilot(game, play.course(harness.BUILD_DIR, options.course))
            passed = autopilot.drive(options.limit, on_tick=shoot)
            animation.stop.set()
            animation.join()
            rows = counter.rows()[first:]
            finished = game.wait_for_log("Finished in ", timeout=30)
            game.key("i")  # the race's own heads-up only
            time.sleep(1.5)
            shots.append(game.screenshot(finish_shot))
            game.key("k")  # the debug renderer's first view
            time.sleep(1.5)
            shots.append(game.screenshot(out / f"{len(shots) + 1:02d}-debug-view.png"))
            game.key("k")
            time.sleep(0.5)
            status = game.quit()
    finally:
        remove_tree(assets)
    sheet = out / "contact-sheet.png"
    subprocess.run(["montage", *map(str, shots), "-tile", "3x", "-geometry", "426x240+4+4",
                    "-background", "#202020", str(sheet)], check=True, timeout=120)
    drive_gif = out / "drive.gif"
    if animation.frames:
        make_animation(animation.frames, drive_gif)
    print(game.output)
    print(f"The drive passed {passed} of {len(autopilot.checkpoints)} checkpoints "
          f"({autopilot.readings} position readings).")
    found = FINISHED.search(game.output) if finished else None
    if found:
        print(f"The race finished in {found.group(1)}.")
    else:
        print(f"The race did not finish within {options.limit:.0f} s.")
    print(f"Game ended with status {status}. Frame rate during the drive: "
          f"{play.FrameCounter.rate(rows):.1f} fps (1280x720, lavapipe, {len(rows)} samples).")
    print("Screenshots:")
    for shot in shots:
        print(f"  {shot}")
    print(f"Contact sheet: {sheet}")
    if animation.frames:
        print(f"Animated drive ({len(animation.frames)} frames): {drive_gif}")
    return status if found else (status or 1)


if __name__ == "__main__":
    sys.exit(main())
