"""Start-up, the window, quitting and the fatal start-up errors."""

import re
import unittest

from tarvik.harness import DisplayTestCase, Game

LOG_LINE = re.compile(r"^\[\d\d:\d\d:\d\d\.\d{3}\] \[(\w+)\] (.*)$")


class StartupTest(DisplayTestCase):
    def test_window_opens_and_escape_quits_cleanly(self):
        with Game(self.display) as game:
            game.wait_for_window()
            self.assertEqual(game.geometry(), (1280, 720))
            self.assertTrue(game.wait_for_log("Using PhysicalDevice"))
            game.wait_until_drawn()
            game.key("i")  # the heads-up window, drawn for a few frames
            game.wait_for_log("never printed", timeout=1)
            status = game.quit()
        self.assertEqual(status, 0, game.output)
        self.assertEqual(game.validation_messages(), [])
        lines = game.output.splitlines()
        first = lines.index(next(l for l in lines if l.endswith("Created Window")))
        self.assertRegex(lines[first], LOG_LINE)
        self.assertEqual(LOG_LINE.match(lines[first]).group(1), "info")
        self.assertEqual(lines[first + 1:first + 4],
                         ["\t- Title: Tarvik Dash", "\t- Window Size: [w=1280, h=720]",
                          "\t- Framebuffer Size: [w=1280, h=720]"])
        device = [l for l in lines if "Using PhysicalDevice:" in l]
        self.assertEqual(len(device), 1)
        self.assertRegex(device[0], LOG_LINE)
        self.assertIn("Using PhysicalDevice: llvmpipe", device[0])

    def test_closing_the_window_quits(self):
        with Game(self.display) as game:
            game.wait_for_window()
            game.wait_until_drawn()
            game.close_window()
            status = game.finish()
        self.assertEqual(status, 0, game.output)
        self.assertEqual(game.validation_messages(), [])

    def test_no_display_is_fatal(self):
        with Game(None) as game:
            status = game.finish()
        self.assertEqual(status, 1)
        self.assertRegex(game.output, r"\[critical\] Failed to initialize windowing system\.")

    def test_no_audio_device_still_plays(self):
        # The game makes no sound; an audio driver that cannot start must not
        # stop it. SDL is pointed at a driver that does not exist.
        with Game(self.display, extra_env={"SDL_AUDIO_DRIVER": "no-such-driver"}) as game:
            game.wait_for_window()
            game.wait_until_drawn()
            status = game.quit()
        self.assertEqual(status, 0, game.output)
        self.assertIn("[warning] Running without the audio subsystem.", game.output)
        self.assertRegex(game.output, r"\[error\] SDL_Init: .+")
        self.assertEqual(game.validation_messages(), [])


if __name__ == "__main__":
    unittest.main()
