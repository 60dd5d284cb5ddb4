"""Start-up of the game, process start to the first frame seen in its window,
over a few runs (the figure tools/bench reports, without the rest).

Usage: startup.py BUILD_DIR [RUNS]"""

import statistics
import sys
import time

from tarvik import harness, play
from tarvik.harness import Display, Game, remove_tree, scratch_assets


def main():
    harness.use_build(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    assets = scratch_assets()
    figures = []
    try:
        with Display() as display:
            for _ in range(runs):
                started = time.monotonic()
                with Game(display, workdir=assets, validation=False) as game:
                    figures.append(play.wait_for_first_frame(game, started))
                    game.quit()
    finally:
        remove_tree(assets)
    print("start-up to first frame: " + ", ".join(f"{f:.2f}" for f in figures) +
          f" s (median {statistics.median(figures):.2f} s)")


if __name__ == "__main__":
    main()
