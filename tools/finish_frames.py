"""Frame times around a race's finish, as Mesa's overlay layer counts them
outside the program: the game drives a short course (one checkpoint 140 m
ahead of the valley's start) to its finish, and the overlay's periods that
ended in the seconds before and after the finish are printed beside the
ones of the drive before. With several build folders their runs alternate,
so that both are measured in one session on the same machine.

    finish_frames.py [--rounds N] BUILD_DIR [BUILD_DIR...]

Each build folder holds a tarvik-dash and its assets/ tree."""

import argparse
import statistics
import threading
import time
from pathlib import Path

from tarvik import harness, play
from tarvik.harness import SPAWN, Display, Game, one_checkpoint_props, remove_tree, scratch_assets

PERIOD_MS = 100  # the overlay's sampling period
AROUND = 2.0  # seconds on each side of the finish
COURSE_LENGTH = 140.0  # metres from the start to the one checkpoint
SETTINGS = b"[TarvikDash][Settings]\nQuality=Fast\nKeysHint=0\n"


class Periods(threading.Thread):
    """Stamps each overlay period with the wall time it was seen at."""

    def __init__(self, counter):
        super().__init__(daemon=True)
        self.counter = counter
        self.seen = []  # (wall time, fps, seconds)
        self.stop = threading.Event()

    def run(self):
        while not self.stop.is_set():
            rows = self.counter.rows()
            now = time.monotonic()
            for fps, seconds in rows[len(self.seen):]:
                self.seen.append((now, fps, seconds))
            time.sleep(0.02)


def one_run(display, build_dir):
    harness.use_build(build_dir)
    workdir = scratch_assets(replace={
        "assets/textures/props.png": one_checkpoint_props(SPAWN[0], SPAWN[1] + COURSE_LENGTH),
        "imgui.ini": SETTINGS})
    counter = play.FrameCounter(Path(workdir) / "frames.txt", PERIOD_MS)
    periods = Periods(counter)
    try:
        with Game(display, workdir=workdir, validation=False, extra_env=counter.env) as game:
            game.wait_for_window()
            game.wait_until_drawn()
            time.sleep(3)  # past the records' proof and the author's run
            periods.start()
            game.key_down("Up")
            if not game.wait_for_log("Finished in ", timeout=120):
                raise RuntimeError("no finish:\n" + game.read_output())
            finished = time.monotonic()
            game.key_up("Up")
            time.sleep(AROUND + 1)
            periods.stop.set()
            periods.join()
            game.quit()
    finally:
        remove_tree(workdir)
    near = [(fps, seconds) for at, fps, seconds in periods.seen if abs(at - finished) <= AROUND]
    before = [(fps, seconds) for at, fps, seconds in periods.seen if at < finished - AROUND]
    return near, before


def longest_frame_ms(rows):
    """The longest period's length, in ms: a frame that took longer than the
    sampling period makes its period as long as itself."""
    return max((seconds for _, seconds in rows), default=0.0) * 1000


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("builds", nargs="+")
    args = parser.parse_args()
    results = {build: [] for build in args.builds}
    with Display() as display:
        for _ in range(args.rounds):
            for build in args.builds:
                results[build].append(one_run(display, Path(build).resolve()))
    print(f"overlay periods of {PERIOD_MS} ms; 'near' is the {AROUND:.0f} s on each side of the finish")
    print(f"{'build':40} {'round':>5} {'longest near (ms)':>18} {'longest before (ms)':>20} "
          f"{'fps near':>9} {'fps before':>10}")
    for build, runs in results.items():
        for i, (near, before) in enumerate(runs):
            print(f"{build:40} {i + 1:>5} {longest_frame_ms(near):>18.0f} {longest_frame_ms(before):>20.0f} "
                  f"{play.FrameCounter.rate(near):>9.1f} {play.FrameCounter.rate(before):>10.1f}")
        print(f"{build:40} {'median':>5} {statistics.median(longest_frame_ms(n) for n, _ in runs):>18.0f} "
              f"{statistics.median(longest_frame_ms(b) for _, b in runs):>20.0f}")


if __name__ == "__main__":
    main()
