"""Where the settings live cannot always be used: an "imgui.ini" that is
garbage, truncated, empty or a directory, a working directory that is
read-only or on a full disk. In every case the game starts, plays and ends
cleanly; a warning says what could not be read, and one says when settings
will not be saved."""

import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from tarvik import harness
from tarvik.harness import DisplayTestCase, Game, scratch_assets

DEFAULTS = "starting with the default layout and settings."
NOT_SAVED = "Settings will not be saved"

# A working directory mounted read-only, or on a file system with no room
# left, in a mount namespace of the game's own (the tests run as root, to
# whom a directory without write permission is still writable).
READ_ONLY = ["unshare", "--mount", "--propagation", "unchanged", "sh", "-c",
             'mount --bind "$PWD" "$PWD" && mount -o remount,bind,ro "$PWD" && cd "$PWD" && exec "$0"']
FULL_DISK = ["unshare", "--mount", "--propagation", "unchanged", "sh", "-c",
             'mount -t tmpfs -o size=64k tmpfs "$PWD" && cd "$PWD" && ln -s "$TARVIK_ASSETS" assets && '
             '{ head -c 1048576 /dev/zero > fill 2>/dev/null; true; } && exec "$0"']

# name, what "imgui.ini" is (bytes, "dir" or None), wrapper, warnings that
# must appear (each exactly once), whether the game saves its settings there.
CASES = [
    ("garbage", b"\x7fELF\x02\x01\x01\x00\x00garbage\x00\xff", None,
     ['"imgui.ini" holds binary data: ' + DEFAULTS], True),
    ("not a settings file", b"this is no settings file\n", None,
     ['"imgui.ini" has no settings section: ' + DEFAULTS], True),
    ("truncated", b"[Window][Options]\nPos=20,160\n[TarvikDash][Settings]\nChaseCam", None, [], True),
    ("empty", b"", None, [], True),
    ("directory", "dir", None,
     ['"imgui.ini" is not a regular file: ' + DEFAULTS,
      NOT_SAVED + ': "imgui.ini" is not a regular file.'], False),
    ("read-only directory", b"[TarvikDash][Settings]\nMute=1\n", READ_ONLY,
     [NOT_SAVED + ": the working directory cannot be written."], False),
    ("full disk", None, FULL_DISK,
     [NOT_SAVED + ": the working directory cannot be written."], False),
]


class SettingsFileTest(DisplayTestCase):
    def test_the_game_plays_whatever_the_settings_file(self):
        for name, ini, wrapper, warnings, saves in CASES:
            with self.subTest(name):
                workdir = scratch_assets()
                try:
                    self.run_case(workdir, ini, wrapper, warnings, saves)
                finally:
                    shutil.rmtree(workdir, ignore_errors=True)

    def run_case(self, workdir, ini, wrapper, warnings, saves):
        path = workdir / "imgui.ini"
        if ini == "dir":
            path.mkdir()
        elif ini is not None:
            path.write_bytes(ini)
        before = path.read_bytes() if path.is_file() else None
        env = {"TARVIK_ASSETS": str(harness.BUILD_DIR / "assets")}
        with Game(self.display, workdir=workdir, extra_env=env, wrapper=wrapper or ()) as game:
            game.wait_for_window()
            game.wait_until_drawn()
            game.hold("Up", 0.5)
            # A kept setting changed: saving is attempted at the latest when
            # the game ends.
            game.key("c")
            status = game.quit()
        self.assertEqual(status, 0, game.output)
        self.assertEqual(game.validation_messages(), [], game.output)
        self.assertNotIn("[critical]", game.output)
        warned = [line for line in game.output.splitlines() if "[warning]" in line]
        for text in warnings:
            self.assertEqual(sum(line.endswith(text) for line in warned), 1, game.output)
        about_files = [line for line in warned if "imgui.ini" in line or NOT_SAVED in line]
        self.assertEqual(len(about_files), len(warnings), game.output)
        if saves:
            kept = path.read_text()
            self.assertIn("[TarvikDash][Settings]", kept)
            self.assertIn("ChaseCamera=1", kept)
        elif path.is_file():
            self.assertEqual(path.read_bytes(), before)
        self.assertFalse((workdir / "imgui.ini.tmp").exists())


if __name__ == "__main__":
    unittest.main()
