"""The scripted demo drive: plays the game on a private Xvfb display, drives
the planned route along the course for about 30 s of game time, saves
screenshots and one contact sheet into the folder given and prints the frame
rate it saw (counted by Mesa's overlay layer, outside the program)."""

import subprocess
import sys
import time
from pathlib import Path

from tarvik import harness, play
from tarvik.harness import Display, Game, remove_tree, scratch_assets

DRIVE_SECONDS = 30
SHOT_EVERY = 6  # seconds


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else "out").resolve()
    out.mkdir(parents=True, exist_ok=True)
    for old in out.glob("*.png"):
        old.unlink()
    shots = []
    counter = play.FrameCounter(out / "frames.txt")
    assets = scratch_assets()  # a fresh window layout for the UI
    try:
        with Display() as display, Game(display, workdir=assets, validation=False, extra_env=counter.env) as game:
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
                    shots.append(game.screenshot(out / f"{len(shots) + 1:02d}-drive-{int(now - started):02d}s.png"))

            autopilot = play.Autopilot(game, play.course(harness.BUILD_DIR))
            passed = autopilot.drive(DRIVE_SECONDS, on_tick=shoot)
            rows = counter.rows()[first:]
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
    print(game.output)
    print(f"The drive passed {passed} of {len(autopilot.checkpoints)} checkpoints "
          f"({autopilot.readings} position readings).")
    print(f"Game ended with status {status}. Frame rate during the drive: "
          f"{play.FrameCounter.rate(rows):.1f} fps (1280x720, lavapipe, {len(rows)} samples).")
    print("Screenshots:")
    for shot in shots:
        print(f"  {shot}")
    print(f"Contact sheet: {sheet}")
    return status


if __name__ == "__main__":
    sys.exit(main())
