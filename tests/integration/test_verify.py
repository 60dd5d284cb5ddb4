"""A record proves its time: the program run with `--verify FILE` replays the
record's inputs in the race simulation, with no window and no GPU, and says
"Verified: MM:SS:CC" (status 0) only when the replay reaches the finish at the
recorded time and splits. A record with its time edited fails, one with a split
removed is refused before any replay.

The record comes from the program itself: `--autopilot-run FILE` lets the
built-in autopilot drive the course in the simulation and writes its run.
One such record, made by the regular build, is kept in data/: every build
(the sanitizer build's too) must replay it to the same time, so a record made
with one build is proved by another.
"""

import os
import re
import subprocess
import tempfile
import unittest
from pathlib import Path

from tarvik.harness import BUILD_DIR, PROGRAM, check_sanitizer_output

TIMEOUT = 600


def run(*args):
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    if os.environ.get("TARVIK_SANITIZER_PRELOAD"):
        env["LD_PRELOAD"] = os.environ["TARVIK_SANITIZER_PRELOAD"]
    result = subprocess.run([str(PROGRAM), *args], cwd=BUILD_DIR, env=env, capture_output=True, text=True,
                            timeout=TIMEOUT)
    check_sanitizer_output(result.stdout + result.stderr)
    return result


class VerifyTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="tarvik-verify-")
        cls.record = Path(cls.folder.name) / "records.txt"
        made = run("--autopilot-run", str(cls.record))
        if made.returncode != 0:
            raise AssertionError(f"the autopilot's run was not written:\n{made.stdout}{made.stderr}")
        cls.clock = re.search(r"Autopilot: (\d\d:\d\d:\d\d)", made.stdout).group(1)
        cls.text = cls.record.read_text()

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def edited(self, name, change):
        path = Path(self.folder.name) / name
        path.write_text(change(self.text))
        return path

    def test_a_true_record_is_verified(self):
        result = run("--verify", str(self.record))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn(f"Verified: {self.clock}", result.stdout)

    def test_a_record_made_by_the_regular_build_is_verified(self):
        result = run("--verify", str(Path(__file__).parent / "data" / "autopilot-record.txt"))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("Verified: 01:12:70", result.stdout)

    def test_an_edited_time_fails_and_says_where(self):
        # A hundredth off the time and the last split: still a possible record,
        # but not what its inputs drive.
        time = re.search(r"^Time (\S+)$", self.text, re.MULTILINE).group(1)
        faster = f"{float(time) - 0.01:.6f}"
        path = self.edited("faster.txt", lambda text: text.replace(time, faster))
        result = run("--verify", str(path))
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertNotIn("Verified", result.stdout)
        self.assertRegex(result.stdout, r"the replay (reaches checkpoint \d+|finishes) at [\d.]+ s, the record says")

    def test_a_removed_split_is_refused_before_any_replay(self):
        def remove_split(text):
            line = re.search(r"^Splits (\d+) (\S+) (.*)$", text, re.MULTILINE)
            count = int(line.group(1))
            return text.replace(line.group(0), f"Splits {count - 1} {line.group(3)}")

        result = run("--verify", str(self.edited("fewer.txt", remove_split)))
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("refused: it has", result.stdout)

    def test_what_is_not_a_record_is_named(self):
        result = run("--verify", str(self.edited("garbage.txt", lambda text: "not a record\n")))
        self.assertEqual(result.returncode, 1)
        self.assertIn("is not a record", result.stdout)
        result = run("--verify", str(Path(self.folder.name) / "missing.txt"))
        self.assertEqual(result.returncode, 1)
        self.assertIn("is missing", result.stdout)


if __name__ == "__main__":
    unittest.main()
