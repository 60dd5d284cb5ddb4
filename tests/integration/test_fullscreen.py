"""F11 under a window manager: the window goes borderless fullscreen on the
1920 x 1080 screen and the game draws at the screen's size; F11 again gives
back the 1280 x 720 window. The choice is kept in "imgui.ini" and applied at
the next start."""

import tempfile
import time
import unittest
from pathlib import Path

from tarvik.harness import DisplayTestCase, Game, WindowManager, remove_tree, scratch_assets
from tarvik.images import box_colour, image_size

ARTEFACTS = Path(tempfile.gettempdir()) / "tarvik-test-artefacts"
WINDOW = (1280, 720)
SCREEN = (1920, 1080)  # the harness's Xvfb screen


def settings(fullscreen):
    return f"[TarvikDash][Settings]\nFullscreen={fullscreen}\n".encode()


class FullscreenTest(DisplayTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.window_manager = WindowManager(cls.display)

    @classmethod
    def tearDownClass(cls):
        cls.window_manager.close()
        super().tearDownClass()

    def wait_for_picture(self, game, size, name, timeout=120):
        """Waits until the window is `size` and shows the game's picture in
        every quarter (nothing black left over from the other size)."""
        deadline = time.monotonic() + timeout
        while True:
            shot = game.screenshot(ARTEFACTS / name)
            width, height = image_size(shot)
            quarters = [box_colour(shot, (x, y, width // 2, height // 2))
                        for x in (0, width // 2) for y in (0, height // 2)]
            if (width, height) == size and game.geometry() == size and all(sum(c) > 30 for c in quarters):
                return shot
            if time.monotonic() > deadline or game.process.poll() is not None:
                self.fail(f"no whole {size} picture ({shot}, {quarters}):\n{game.read_output()}")
            time.sleep(0.5)

    def wait_for_new_line(self, game, seen, text, timeout=60):
        deadline = time.monotonic() + timeout
        while text not in game.read_output()[seen:]:
            if time.monotonic() > deadline or game.process.poll() is not None:
                self.fail(f"{text!r} not logged:\n{game.read_output()}")
            time.sleep(0.1)

    def run_game(self, start, keys):
        """Starts with `Fullscreen=start` kept, presses F11 once for each
        entry of `keys` and waits for that size; returns the game and what
        "imgui.ini" keeps."""
        workdir = scratch_assets(replace={"imgui.ini": settings(start)})
        self.addCleanup(remove_tree, workdir)
        with Game(self.display, workdir=workdir) as game:
            game.wait_for_window()
            game.wait_until_drawn()
            first = SCREEN if start else WINDOW
            self.wait_for_picture(game, first, f"fullscreen-start-{start}.png")
            for count, (state, size) in enumerate(keys, start=1):
                seen = len(game.read_output())
                game.xdotool("windowfocus", "--sync", game.window, check=False)
                game.key("F11")
                for line in (f"Fullscreen: {state}", f"Swapchain recreated: {size[0]}x{size[1]}"):
                    self.wait_for_new_line(game, seen, line)
                self.wait_for_picture(game, size, f"fullscreen-{start}-{count}.png")
            status = game.quit()
        self.assertEqual(status, 0, game.output)
        self.assertEqual(game.validation_messages(), [], game.output)
        self.assertNotIn("[critical]", game.output)
        return game, (workdir / "imgui.ini").read_text()

    def test_f11_switches_to_the_screen_and_back(self):
        game, kept = self.run_game(0, [("ON", SCREEN), ("OFF", WINDOW)])
        self.assertIn("Fullscreen=0\n", kept)
        lines = [line.split("] ", 2)[-1] for line in game.output.splitlines() if "Fullscreen:" in line]
        self.assertEqual(lines, ["Fullscreen: ON", "Fullscreen: OFF"])

    def test_kept_fullscreen_applies_at_start_and_is_kept(self):
        game, kept = self.run_game(1, [("OFF", WINDOW), ("ON", SCREEN)])
        self.assertIn("Fullscreen=1\n", kept)
        lines = [line.split("] ", 2)[-1] for line in game.output.splitlines() if "Fullscreen:" in line]
        self.assertEqual(lines, ["Fullscreen: ON", "Fullscreen: OFF", "Fullscreen: ON"])


if __name__ == "__main__":
    unittest.main()
