"""The window under a window manager: minimised and restored the game pauses,
builds a new swapchain, draws again and goes on; a resize request leaves the
fixed-size window and its picture whole. With no window manager to refuse
them, resizes from outside go through: the game draws at each new size."""

import os
import re
import tempfile
import time
import unittest
from pathlib import Path

from tarvik.harness import DisplayTestCase, Game, WindowManager
from tarvik.images import box_colour, changed_pixels, image_size

PAUSED = "Paused application loop."
RESUMED = "Resuming application loop."
SIZE = (1280, 720)


def quadrant_colours(path):
    """Mean colour of each quarter of a window picture."""
    width, height = image_size(path)
    return [box_colour(path, (x, y, width // 2, height // 2))
            for x, y in ((0, 0), (width // 2, 0), (0, height // 2), (width // 2, height // 2))]


class WindowTest(DisplayTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.window_manager = WindowManager(cls.display)
        cls.artefacts = Path(tempfile.gettempdir()) / "tarvik-test-artefacts"

    @classmethod
    def tearDownClass(cls):
        cls.window_manager.close()
        super().tearDownClass()

    def wait_for_count(self, game, text, count, timeout=120):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if game.read_output().count(text) >= count:
                return
            if game.process.poll() is not None:
                break
            time.sleep(0.1)
        self.fail(f"{text!r} not logged {count} time(s):\n{game.read_output()}")

    def wait_for_new_picture(self, game, before, name, timeout=120):
        """Drives a little and waits for a picture that differs from `before`:
        the game presents new frames."""
        game.hold("Up", 1.0)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            shot = game.screenshot(self.artefacts / name)
            if changed_pixels(before, shot) > 1000:
                return shot
            if game.process.poll() is not None:
                break
            time.sleep(0.5)
        self.fail(f"the picture did not change after {name}:\n{game.read_output()}")

    def assert_whole_picture(self, shot):
        self.assertEqual(image_size(shot), SIZE)
        for colour in quadrant_colours(shot):
            self.assertGreater(sum(colour), 30, f"a black quarter in {shot}: {colour}")

    def test_minimise_restore_and_resize(self):
        with Game(self.display) as game:
            game.wait_for_window()
            game.wait_until_drawn()
            shot = game.screenshot(self.artefacts / "window-start.png")
            # Two rounds: the second replaces a swapchain that was itself
            # built by a restore. Openbox restores on activation and on a map
            # request alike.
            for round_, restore in enumerate(("windowactivate", "windowmap"), start=1):
                with self.subTest(restore=restore):
                    game.xdotool("windowminimize", "--sync", game.window)
                    self.wait_for_count(game, PAUSED, round_)
                    self.assertEqual(game.read_output().count(RESUMED), round_ - 1)
                    game.xdotool(restore, "--sync", game.window)
                    game.xdotool("windowfocus", "--sync", game.window, check=False)
                    self.wait_for_count(game, RESUMED, round_)
                    game.wait_until_drawn()
                    shot = self.wait_for_new_picture(game, shot, f"window-restored-{round_}.png")
                    self.assert_whole_picture(shot)
            # The window has a fixed size: the manager refuses the request
            # and the game keeps drawing the whole window.
            game.xdotool("windowsize", game.window, "800", "600")
            shot = self.wait_for_new_picture(game, shot, "window-resize-request.png")
            self.assertEqual(game.geometry(), SIZE)
            self.assert_whole_picture(shot)
            status = game.quit()
        self.assertEqual(status, 0, game.output)
        self.assertEqual(game.validation_messages(), [], game.output)
        lines = game.output.splitlines()
        events = [line for line in lines if line.endswith(PAUSED) or line.endswith(RESUMED)]
        self.assertEqual([line.endswith(PAUSED) for line in events], [True, False, True, False], events)
        self.assertTrue(all("[info]" in line for line in events), events)

    def test_closing_while_minimised_quits_cleanly(self):
        # The loop sleeps until an event while paused: a close request must
        # still end it, and the teardown must not depend on a frame after the
        # pause. Asleep, the game takes next to no processor time (spinning,
        # it would take a whole core).
        with Game(self.display) as game:
            game.wait_for_window()
            game.wait_until_drawn()
            game.xdotool("windowminimize", "--sync", game.window)
            self.wait_for_count(game, PAUSED, 1)
            before = processor_seconds(game.process.pid)
            time.sleep(4)
            used = processor_seconds(game.process.pid) - before
            self.assertLess(used, 1.0, f"{used:.2f} s of processor time in 4 s minimised")
            game.close_window()
            status = game.finish()
        self.assertEqual(status, 0, game.output)
        self.assertEqual(game.validation_messages(), [], game.output)
        self.assertNotIn(RESUMED, game.output)


def processor_seconds(pid):
    """User and system time of a process and all its threads so far."""
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class ResizeWithoutWindowManagerTest(DisplayTestCase):
    """Nothing enforces the fixed size here (as under a tiling window manager):
    `xdotool windowsize` changes the window, the surface goes out of date and
    the game rebuilds its swapchain at the new size."""

    # Smaller, larger, very small, and back to where it started.
    SIZES = [(800, 600), (1600, 900), (64, 48), SIZE]

    def wait_for_whole_picture(self, game, size, name, timeout=120):
        artefacts = Path(tempfile.gettempdir()) / "tarvik-test-artefacts"
        deadline = time.monotonic() + timeout
        shot = None
        while time.monotonic() < deadline:
            if game.process.poll() is not None:
                break
            shot = game.screenshot(artefacts / name)
            if image_size(shot) == size and all(sum(c) > 30 for c in quadrant_colours(shot)):
                return shot
            time.sleep(0.5)
        self.fail(f"no whole {size} picture ({shot}):\n{game.read_output()}")

    def test_resized_from_outside_it_draws_at_each_size(self):
        with Game(self.display) as game:
            game.wait_for_window()
            game.wait_until_drawn()
            for count, (width, height) in enumerate(self.SIZES, start=1):
                with self.subTest(size=(width, height)):
                    game.xdotool("windowsize", "--sync", game.window, str(width), str(height), check=False)
                    self.assertEqual(game.geometry(), (width, height))
                    line = f"Swapchain recreated: {width}x{height}"
                    self.assertTrue(game.wait_for_log(line, timeout=120), game.read_output())
                    game.hold("Up", 0.5)
                    self.wait_for_whole_picture(game, (width, height), f"window-resized-{width}x{height}.png")
            status = game.quit()
        self.assertEqual(status, 0, game.output)
        self.assertEqual(game.validation_messages(), [], game.output)
        self.assertNotIn("[critical]", game.output)
        recreated = re.findall(r"\[info\] Swapchain recreated: (\d+)x(\d+)", game.output)
        # Every size was drawn at; the last one is the window's own again.
        sizes = [(int(w), int(h)) for w, h in recreated]
        for size in self.SIZES:
            self.assertIn(size, sizes)
        self.assertEqual(sizes[-1], SIZE)

    def test_a_window_dragged_to_new_sizes_keeps_the_game_running(self):
        # As a window edge dragged by hand: sizes one after the other, faster
        # than the game draws, so the surface may go out of date again while
        # the swapchain is rebuilt (the game then skips frames until it
        # settles). It goes on and draws at the last size.
        sizes = [(640 + 16 * step, 360 + 9 * step) for step in range(40)]
        with Game(self.display) as game:
            game.wait_for_window()
            game.wait_until_drawn()
            for _ in range(3):
                commands = []
                for width, height in sizes + sizes[::-1]:
                    commands += ["windowsize", game.window, str(width), str(height), "sleep", "0.005"]
                game.xdotool(*commands, check=False)
            game.xdotool("windowsize", "--sync", game.window, *map(str, SIZE), check=False)
            self.assertTrue(game.wait_for_log(f"Swapchain recreated: {SIZE[0]}x{SIZE[1]}", timeout=120),
                            game.read_output())
            game.hold("Up", 0.5)
            self.wait_for_whole_picture(game, SIZE, "window-dragged.png")
            status = game.quit()
        self.assertEqual(status, 0, game.output)
        self.assertEqual(game.validation_messages(), [], game.output)
        self.assertNotIn("[critical]", game.output)
        recreated = re.findall(r"\[info\] Swapchain recreated: (\d+)x(\d+)", game.output)
        self.assertEqual((int(recreated[-1][0]), int(recreated[-1][1])), SIZE)


if __name__ == "__main__":
    unittest.main()
