"""The benchmark: builds nothing itself (tools/bench does), runs vkcube and the
game at 1280 x 720 on a private Xvfb display with lavapipe, and prints one
table of figures with their targets. Timings are measured from outside the
program: frames by Mesa's overlay layer, the first frame by watching the
window, memory from /proc.

Usage: bench.py [--pairs=N] BUILD_DIR [BASE_BUILD_DIR]. Start-up is timed
as on a new machine (empty cache folder, empty driver shader cache) and twice
in one working directory: the first start with an empty cache folder, the
second with the cache the first left (both builds, side by side, when there
are two). The drive runs at the Full, the Fast and the Auto quality (with
the resolution scale Auto held, averaged over the drive's time from the scale
the game logs); with a second build (another checkout's
optimised build, the "before" side) the two builds' Full drives alternate in
the same session, N pairs of them (3 by default), each pair in the other order
from the last, so that both sides see the same machine; the comparison is the
median of the pairs' ratios and the frame rates are the medians of each side's
drives."""

import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from tarvik import harness, play
from tarvik.harness import Display, Game, remove_tree, scratch_assets

DRIVE_SECONDS = 30
AUTO_SCALE = re.compile(r"Quality: Auto \(scale (\d\.\d\d)\)")
VKCUBE_SECONDS = 12
STARTUP_ROUNDS = 3


def load_average():
    return os.getloadavg()[0]


def vkcube_rate(display, workdir):
    counter = play.FrameCounter(Path(workdir) / "vkcube-frames.txt")
    env = play.add_env(display.env(), counter.env)
    process = subprocess.Popen(["vkcube", "--width", "1280", "--height", "720"], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(VKCUBE_SECONDS)
    finally:
        process.terminate()
        process.wait(timeout=30)
    rows = counter.rows()[4:]  # past the first second
    return play.FrameCounter.rate(rows)


def settings_file(quality):
    """The player's settings in "imgui.ini", as the game keeps them."""
    return f"[TarvikDash][Settings]\nQuality={quality}\n".encode()


def game_figures(display, workdir, quality="Full"):
    counter = play.FrameCounter(Path(workdir) / "game-frames.txt")
    assets = scratch_assets(replace={"imgui.ini": settings_file(quality)})
    try:
        started = time.monotonic()
        with Game(display, workdir=assets, validation=False, extra_env=counter.env) as game:
            startup = play.wait_for_first_frame(game, started)
            time.sleep(2)
            first = len(counter.rows()) + 1
            peak_seen = [0.0]

            scales = []  # (time, the scale Auto holds then)

            def sample(now):
                peak_seen[0] = max(peak_seen[0], play.memory(game.process.pid)[0])
                if quality == "Auto":
                    held = AUTO_SCALE.findall(game.read_output())
                    scales.append((now, float(held[-1]) if held else float("nan")))

            game.key("i")  # the heads-up window the autopilot reads
            time.sleep(1)
            wall = time.monotonic()
            passed = play.Autopilot(game, play.course(harness.BUILD_DIR)).drive(DRIVE_SECONDS, on_tick=sample)
            wall = time.monotonic() - wall
            rows = counter.rows()[first:]
            _, peak = play.memory(game.process.pid)
            status = game.quit()
        if status != 0:
            raise RuntimeError(f"the game ended with status {status}:\n{game.output}")
    finally:
        remove_tree(assets)
    return {"startup": startup, "fps": play.FrameCounter.rate(rows), "drive_wall": wall, "peak": peak,
            "passed": passed, "scale": time_weighted(scales)}


def time_weighted(samples):
    """The mean of (time, value) samples, each value weighted by the time
    until the next sample."""
    spans = [(later[0] - earlier[0], earlier[1]) for earlier, later in zip(samples, samples[1:])]
    total = sum(span for span, _ in spans)
    return sum(span * value for span, value in spans) / total if total else float("nan")


def cpu_seconds(pid):
    """User and system CPU time of a process so far, all its threads."""
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


#: The starts each round of start_up figures makes, in order: a new machine
#: (neither the game's cache folder nor the driver's shader cache holds
#: anything yet), a first start (no cache folder; the driver's cache as this
#: machine has it) and the second start in that same folder.
STARTS = ("new machine", "first start", "second start")


def startup_figures(display, build_dir, rounds=STARTUP_ROUNDS):
    """Medians over `rounds` of each of STARTS: seconds from process start to
    the first frame seen in the window, and the game's CPU seconds by then
    (steadier on a shared machine). The new machine's start gets an empty
    Mesa shader cache of its own; the first start is in a fresh working
    directory (no cache folder), the second in the same one.
    Returns one (wall, CPU) pair per start, in the order of STARTS."""
    harness.use_build(build_dir)
    starts = tuple([] for _ in STARTS)
    for _ in range(rounds):
        fresh, assets = scratch_assets(), scratch_assets()
        driver_cache = Path(tempfile.mkdtemp(prefix="tarvik-mesa-"))
        try:
            runs = ((fresh, {"MESA_SHADER_CACHE_DIR": str(driver_cache)}), (assets, None), (assets, None))
            for figures, (workdir, env) in zip(starts, runs):
                started = time.monotonic()
                with Game(display, workdir=workdir, validation=False, extra_env=env) as game:
                    wall = play.wait_for_first_frame(game, started)
                    figures.append((wall, cpu_seconds(game.process.pid)))
                    status = game.quit()
                if status != 0:
                    raise RuntimeError(f"the game ended with status {status}:\n{game.output}")
        finally:
            for folder in (fresh, assets, driver_cache):
                remove_tree(folder)
    return tuple((statistics.median(w for w, _ in figures), statistics.median(c for _, c in figures))
                 for figures in starts)


def print_startup(ours, before):
    print(f"Start-up to first frame (median of {STARTUP_ROUNDS}), wall (CPU) seconds")
    print(f"  {'':<30}" + "".join(f"{name:>18}" for name in STARTS))
    for name, figures in (("this build", ours), ("before (second build)", before)):
        if figures is not None:
            print(f"  {name:<30}" + "".join(f"{f'{wall:.2f} ({cpu:.2f})':>18}" for wall, cpu in figures))
    print()


def physics_median(build_dir):
    out = subprocess.run([str(Path(build_dir) / "tests" / "physics-bench"), "--benchmark_format=json"],
                         capture_output=True, text=True, check=True, timeout=600).stdout
    for entry in json.loads(out)["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            return entry["real_time"]  # milliseconds (the benchmark's unit)
    raise RuntimeError("no median in the physics benchmark's output")


def compare_drives(display, workdir, build_dir, base_dir, pairs):
    """Full drives of both builds, alternated: `pairs` pairs, the first with
    this build first. Returns this build's first figures with the medians of
    the frame rates, the before side's median rate and the pairs' ratios."""
    ours, theirs, ratios = [], [], []
    for pair in range(pairs):
        order = [(build_dir, ours), (base_dir, theirs)]
        for build, figures in order if pair % 2 == 0 else reversed(order):
            harness.use_build(build)
            figures.append(game_figures(display, workdir))
        harness.use_build(build_dir)
        ratios.append(ours[-1]["fps"] / theirs[-1]["fps"] if theirs[-1]["fps"] else float("inf"))
        print(f"bench: pair {pair + 1} of {pairs}: Full {ours[-1]['fps']:.1f} fps, before "
              f"{theirs[-1]['fps']:.1f} fps, {ratios[-1]:.2f} x", flush=True)
    game = dict(ours[0], fps=statistics.median(f["fps"] for f in ours))
    return game, statistics.median(f["fps"] for f in theirs), ratios


def main():
    args = sys.argv[1:]
    pairs = 3
    if args and args[0].startswith("--pairs="):
        value = args.pop(0).split("=", 1)[1]
        if not value.isdigit() or int(value) < 1:
            print(f"bench: --pairs wants a whole number of at least 1, not {value!r}", file=sys.stderr)
            return 2
        pairs = int(value)
    build_dir = Path(args[0]).resolve()
    base_dir = Path(args[1]).resolve() if len(args) > 1 else None
    harness.use_build(build_dir)
    workdir = Path(tempfile.mkdtemp(prefix="tarvik-bench-"))
    load_before = load_average()
    base_fps = None
    ratios = []
    with Display() as display:
        startup = startup_figures(display, build_dir)
        base_startup = None
        if base_dir is not None:
            base_startup = startup_figures(display, base_dir)
            harness.use_build(build_dir)
        print_startup(startup, base_startup)
        cube = vkcube_rate(display, workdir)
        if base_dir is not None:
            game, base_fps, ratios = compare_drives(display, workdir, build_dir, base_dir, pairs)
        else:
            game = game_figures(display, workdir)
        fast = game_figures(display, workdir, "Fast")
        auto = game_figures(display, workdir, "Auto")
    try:
        physics = physics_median(build_dir)
    except (OSError, subprocess.SubprocessError, RuntimeError, ValueError) as error:
        print(f"bench: the physics benchmark did not run: {error}", file=sys.stderr)
        physics = float("nan")
    load_after = load_average()
    remove_tree(workdir)

    def ratio(figures):
        return cube / figures["fps"] if figures["fps"] else float("inf")

    rows = [
        ("Frame rate, 1280x720, 30 s drive", f"{game['fps']:.1f} fps", ">= 30 fps", game["fps"] >= 30),
        ("Frame rate, Fast quality", f"{fast['fps']:.1f} fps", ">= 30 fps", fast["fps"] >= 30),
        ("Frame rate, Auto quality", f"{auto['fps']:.1f} fps", ">= 30 fps", auto["fps"] >= 30),
        ("Auto's resolution scale, drive mean", f"{auto['scale']:.2f}", "", None),
    ]
    if base_fps is not None:
        speedup = statistics.median(ratios)
        rows += [
            ("Frame rate, before (second build)", f"{base_fps:.1f} fps", "", None),
            (f"Full against before, median of {len(ratios)}", f"{speedup:.2f} x", ">= 2 x", speedup >= 2),
        ]
    new, first, second = startup
    rows += [
        ("vkcube frame rate, 1280x720", f"{cube:.0f} fps", "", None),
        ("Frame time, game / vkcube", f"{ratio(game):.1f} x", "<= 8 x", ratio(game) <= 8),
        ("Frame time, Fast / vkcube", f"{ratio(fast):.1f} x", "<= 15 x", ratio(fast) <= 15),
        ("Start-up to first frame", f"{game['startup']:.2f} s", "<= 2 s", game["startup"] <= 2),
        ("Second start (cache warm)", f"{second[0]:.2f} s", "<= 0.6 s", second[0] <= 0.6),
        ("Second start / first start", f"{second[0] / first[0]:.2f}", "<= 0.5", second[0] <= 0.5 * first[0]),
        ("Second start / new machine's", f"{second[0] / new[0]:.2f}", "<= 0.5", second[0] <= 0.5 * new[0]),
        ("Physics step, median", f"{physics:.3f} ms", "<= 0.25 ms", None if physics != physics else physics <= 0.25),
        ("Peak resident memory, drive", f"{game['peak']:.0f} MB", "<= 600 MB", game["peak"] <= 600),
    ]
    print()
    print(f"{'Figure':<36}{'Measured':>12}  {'Target':<12}Result")
    for name, value, target, met in rows:
        verdict = "" if met is None else ("met" if met else "missed")
        print(f"{name:<36}{value:>12}  {target:<12}{verdict}")
    print(f"(drive: {game['drive_wall']:.0f} s, {game['passed']} checkpoints, {fast['passed']} at Fast, "
          f"{auto['passed']} at Auto; "
          f"load average {load_before:.1f} before, "
          f"{load_after:.1f} after, on {os.cpu_count()} cores)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
