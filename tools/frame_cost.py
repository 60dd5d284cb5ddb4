"""Frame cost of the game standing at the start: frames per second and CPU
milliseconds per frame (all threads of the process, from /proc), which is
much steadier than the frame rate when other work shares the machine.

Usage: frame_cost.py BUILD_DIR [SECONDS] [--quality=Full|Fast|Auto] [--shaders=DIR] [NAME=VALUE...]
(NAME=VALUE: extra environment; the quality, Full unless given, goes into the
scratch "imgui.ini";
--shaders runs the build with the shader sources of DIR, for example another
checkout's assets/shaders, to compare shader changes on one binary)"""

import os
import sys
import tempfile
import time
from pathlib import Path

from tarvik import harness, play
from tarvik.harness import Display, Game, remove_tree, scratch_assets


def cpu_seconds(pid):
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def main():
    harness.use_build(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 15
    options = dict(arg[2:].split("=", 1) for arg in sys.argv[3:] if arg.startswith("--"))
    extra = dict(arg.split("=", 1) for arg in sys.argv[3:] if not arg.startswith("--"))
    settings = {"imgui.ini": f"[TarvikDash][Settings]\nQuality={options.get('quality', 'Full')}\n".encode()}
    if "shaders" in options:
        shaders = Path(options["shaders"])
        for path in shaders.rglob("*.glsl"):
            settings[str(Path("assets/shaders") / path.relative_to(shaders))] = path.read_bytes()
    workdir = Path(tempfile.mkdtemp(prefix="tarvik-cost-"))
    counter = play.FrameCounter(workdir / "frames.txt")
    assets = scratch_assets(replace=settings)
    try:
        with Display() as display, Game(display, workdir=assets, validation=False,
                                        extra_env={**counter.env, **extra}) as game:
            game.wait_for_window(300)
            game.wait_until_drawn(300)
            time.sleep(4)
            first = len(counter.rows())
            cpu = cpu_seconds(game.process.pid)
            time.sleep(seconds)
            rows = counter.rows()[first:]
            cpu = cpu_seconds(game.process.pid) - cpu
            game.quit()
    finally:
        remove_tree(assets)
        remove_tree(workdir)
    frames = sum(f * s for f, s in rows)
    print(f"{' '.join(sys.argv[3:]) or 'baseline':<30} {play.FrameCounter.rate(rows):6.2f} fps  "
          f"{1000 * cpu / frames if frames else 0:7.1f} CPU ms/frame  (load {os.getloadavg()[0]:.1f})")


if __name__ == "__main__":
    main()
