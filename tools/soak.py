"""The soak: ten minutes of scripted driving under the validation layer, with
the developer UI shown and hidden and the debug views cycled, while resident
memory is sampled from /proc. Passes when memory stays flat after the
warm-up, the validation layer said nothing and the game ends with status 0."""

import argparse
import statistics
import sys
import time

from tarvik import harness, play
from tarvik.harness import Display, Game, remove_tree, scratch_assets

# Where the debug window's mode buttons sit on first use (a fresh working
# directory has no saved window layout).
MODE_BUTTONS = [("ObjIndex", 943, 104), ("Normals", 940, 124), ("UV", 919, 144), ("Wireframe", 948, 164),
                ("Depth", 932, 184)]
GROWTH_LIMIT_MB = 2.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--minutes", type=float, default=10.0)
    parser.add_argument("--warm-up", type=float, default=2.0, help="minutes before memory must stay flat")
    args = parser.parse_args()
    harness.use_build(args.build_dir)

    samples = []  # (seconds, resident MiB)
    assets = scratch_assets()
    try:
        with Display() as display, Game(display, workdir=assets) as game:
            game.wait_for_window(300)
            game.wait_until_drawn(300)
            started = time.monotonic()
            end = started + args.minutes * 60
            step = 0
            next_sample = started
            game.key_down("Up")
            while time.monotonic() < end:
                if game.process.poll() is not None:
                    break
                # A slow figure of eight: the car keeps moving and turning.
                turn = ("Left", "Right")[(step // 4) % 2]
                game.hold(turn, 1.0)
                if step % 6 == 0:
                    game.key("i")  # developer UI on and off
                if step % 10 == 0:
                    game.key("k")  # into the debug renderer, through its views, out again
                    for _, x, y in MODE_BUTTONS:
                        game.xdotool("mousemove", "--window", game.window, str(x), str(y))
                        game.xdotool("click", "1")
                        time.sleep(0.8)
                    game.xdotool("mousemove", "--window", game.window, "640", "600")
                    game.key("k")
                if step % 15 == 7:
                    game.hold("Down", 1.5)  # backs out of whatever it ran into
                now = time.monotonic()
                if now >= next_sample:
                    samples.append((now - started, play.memory(game.process.pid)[0]))
                    next_sample = now + 10
                step += 1
                time.sleep(0.5)
            game.key_up("Up")
            samples.append((time.monotonic() - started, play.memory(game.process.pid)[0]))
            status = game.quit(120)
    finally:
        remove_tree(assets)

    # Growth: the typical level at the end against the typical level just
    # after the warm-up (medians of up to six samples, a minute each, so a
    # single sample taken mid-allocation does not decide).
    warm = [mb for seconds, mb in samples if seconds >= args.warm_up * 60] or [samples[-1][1]]
    window = min(6, max(1, len(warm) // 2))
    baseline = statistics.median(warm[:window])
    growth = statistics.median(warm[-window:]) - baseline
    messages = game.validation_messages()
    print(f"{len(samples)} memory samples over {samples[-1][0] / 60:.1f} minutes:")
    print("  " + " ".join(f"{mb:.0f}" for _, mb in samples) + " MiB")
    print(f"Resident memory after warm-up: {baseline:.1f} MiB at first, growth {growth:.2f} MiB "
          f"(limit {GROWTH_LIMIT_MB} MiB), highest {max(warm):.1f} MiB")
    print(f"Validation messages: {len(messages)}; exit status {status}")
    for line in messages[:20]:
        print("  " + line)
    ok = status == 0 and not messages and growth <= GROWTH_LIMIT_MB
    print("soak: " + ("passed" if ok else "FAILED"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
