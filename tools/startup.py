"""Start-up of the game, process start to the first frame seen in its window,
over a few runs, with the game's CPU time by then (the figures tools/bench
reports, without the rest). Each run starts the game three times: as on a new
machine (no cache folder, an empty driver shader cache), then twice in a fresh
working directory: the first start finds no cache folder, the second the cache
the first left. With a second build the two builds' runs alternate.

Usage: startup.py BUILD_DIR [RUNS] [BASE_BUILD_DIR]"""

import statistics
import sys

from tarvik.harness import Display

import bench


def main():
    build = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    base = sys.argv[3] if len(sys.argv) > 3 else None
    builds = [build, base] if base else [build]
    figures = {which: tuple([] for _ in bench.STARTS) for which in builds}
    with Display() as display:
        for _ in range(runs):
            for which in builds:
                for start, measured in zip(figures[which], bench.startup_figures(display, which, rounds=1)):
                    start.append(measured)
    for which in builds:
        line = []
        for name, start in zip(bench.STARTS, figures[which]):
            walls = [wall for wall, _ in start]
            cpus = [cpu for _, cpu in start]
            line.append(f"{name} " + ", ".join(f"{w:.2f}" for w in walls) +
                        f" s (median {statistics.median(walls):.2f} s, CPU {statistics.median(cpus):.2f} s)")
        print(f"{which}:\n  " + "\n  ".join(line))


if __name__ == "__main__":
    main()
