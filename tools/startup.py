"""Start-up of the game, process start to the first frame seen in its window,
over a few runs (the figures tools/bench reports, without the rest). Each run
starts the game twice in a fresh working directory: the first start finds no
cache folder, the second the cache the first left. With a second build the
two builds' runs alternate.

Usage: startup.py BUILD_DIR [RUNS] [BASE_BUILD_DIR]"""

import statistics
import sys

from tarvik.harness import Display

import bench


def main():
    build = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    base = sys.argv[3] if len(sys.argv) > 3 else None
    figures = {build: ([], []), base: ([], [])}
    with Display() as display:
        for _ in range(runs):
            for which in ([build, base] if base else [build]):
                first, second = bench.startup_figures(display, which, rounds=1)
                figures[which][0].append(first)
                figures[which][1].append(second)
    for which in ([build, base] if base else [build]):
        first, second = figures[which]
        print(f"{which}: first start " + ", ".join(f"{f:.2f}" for f in first) +
              f" s (median {statistics.median(first):.2f} s); second start " +
              ", ".join(f"{f:.2f}" for f in second) + f" s (median {statistics.median(second):.2f} s)")


if __name__ == "__main__":
    main()
