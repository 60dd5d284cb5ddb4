"""Frame cost of the game standing at the start: frames per second and CPU
milliseconds per frame (all threads of the process, from /proc), which is
much steadier than the frame rate when other work shares the machine.

Usage: frame_cost.py BUILD_DIR [SECONDS] [--quality=Fast|Full] [NAME=VALUE...]
(NAME=VALUE: extra environment; the quality goes into the scratch "imgui.ini")"""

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
    options = [arg for arg in sys.argv[3:] if arg.startswith("--quality=")]
    named = [arg for arg in sys.argv[3:] if arg not in options]
    extra = dict(arg.split("=", 1) for arg in named)
    settings = {}
    if options:
        quality = options[-1].split("=", 1)[1]
        settings["imgui.ini"] = f"[TarvikDash][Settings]\nQuality={quality}\n".encode()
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
