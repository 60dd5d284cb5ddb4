"""The scripted demo drive: plays the game on a private Xvfb display with a
short input sequence and saves screenshots into the folder given."""

import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "integration"))
from harness import Display, Game  # noqa: E402


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else "out").resolve()
    out.mkdir(parents=True, exist_ok=True)
    shots = []
    with Display() as display, Game(display, validation=False) as game:
        game.wait_for_window()
        game.wait_until_drawn()
        time.sleep(1)
        shots.append(game.screenshot(out / "01-start.png"))
        game.key("i")
        time.sleep(1)
        shots.append(game.screenshot(out / "02-hud.png"))
        game.drag(200, -60)
        game.wheel(3)
        time.sleep(0.5)
        shots.append(game.screenshot(out / "03-camera.png"))
        game.hold("Up", 4)
        game.hold("Left", 1)
        game.hold("Up", 2)
        shots.append(game.screenshot(out / "04-drive.png"))
        game.key("k")  # the debug renderer
        time.sleep(1.5)
        shots.append(game.screenshot(out / "05-debug-view.png"))
        game.key("k")
        time.sleep(0.5)
        status = game.quit()
    print(game.output)
    print(f"Game ended with status {status}. Screenshots:")
    for shot in shots:
        print(f"  {shot}")
    return status


if __name__ == "__main__":
    sys.exit(main())
