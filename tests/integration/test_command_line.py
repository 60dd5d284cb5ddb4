"""The command line as users expect it: --help describes every option on
standard output, --version prints the package's version, both with status 0;
a mistake (an unknown option, an option without its value) gets one line
saying what is wrong and the usage on standard error, status 2. Running a
command keeps its own status: a record that is missing is a failed
verification (status 1), not a mistake on the command line."""

import os
import re
import subprocess
import unittest

from tarvik.harness import BUILD_DIR, REPO, PROGRAM, check_sanitizer_output

USAGE = "Usage: tarvik-dash "


def run(*args):
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    if os.environ.get("TARVIK_SANITIZER_PRELOAD"):
        env["LD_PRELOAD"] = os.environ["TARVIK_SANITIZER_PRELOAD"]
    result = subprocess.run([str(PROGRAM), *args], cwd=BUILD_DIR, env=env, capture_output=True, text=True,
                            timeout=300)
    check_sanitizer_output(result.stdout + result.stderr)
    return result


def project_version():
    """The version in its one place: CMakeLists.txt's project()."""
    text = (REPO / "CMakeLists.txt").read_text()
    return re.search(r"^project\(tarvik-dash VERSION (\S+) ", text, re.MULTILINE).group(1)


class CommandLineTest(unittest.TestCase):
    def test_each_command_line_answers_on_its_stream_with_its_status(self):
        # (arguments, status, the stream that speaks, what it starts with, the stream that stays empty)
        cases = [
            (["--help"], 0, "stdout", USAGE, "stderr"),
            (["--version"], 0, "stdout", f"tarvik-dash {project_version()}\n", "stderr"),
            (["--bogus"], 2, "stderr", "tarvik-dash: unknown option '--bogus'\n" + USAGE, "stdout"),
            (["--course"], 2, "stderr", "tarvik-dash: option '--course' needs a NAME\n" + USAGE, "stdout"),
            (["--verify"], 2, "stderr", "tarvik-dash: option '--verify' needs a RECORDS-FILE\n" + USAGE, "stdout"),
            (["--verify", "no-such-records.txt"], 1, "stdout", "", None),
        ]
        for args, status, stream, start, silent in cases:
            with self.subTest(args=args):
                result = run(*args)
                text = getattr(result, stream)
                self.assertEqual(result.returncode, status, result.stdout + result.stderr)
                self.assertTrue(text.startswith(start), text)
                if silent:
                    self.assertEqual(getattr(result, silent), "")
        missing = run("--verify", "no-such-records.txt")
        self.assertIn("is missing", missing.stdout)
        self.assertNotIn(USAGE, missing.stdout + missing.stderr)

    def test_a_mistake_is_one_line_then_the_usage_alone(self):
        result = run("--course", "valley", "--list-courses")
        first, rest = result.stderr.split("\n", 1)
        self.assertEqual(first, "tarvik-dash: options '--course' and '--list-courses' cannot be used together")
        self.assertTrue(rest.startswith(USAGE), rest)
        self.assertNotIn("Options:", rest)

    def test_help_describes_every_option_the_usage_names(self):
        help_text = run("--help").stdout
        usage = help_text.split("\n\n", 1)[0]
        named = set(re.findall(r"--[a-z-]+", usage))
        self.assertGreaterEqual(named, {"--course", "--verify", "--autopilot-run", "--list-courses", "--help",
                                        "--version"})
        for option in sorted(named):
            with self.subTest(option=option):
                # Its text beside it, or on the next line when the option is long.
                self.assertRegex(help_text, rf"(?m)^  {option}(?: [A-Z-]+)?(?: +|\n +)\S")
        self.assertTrue(all(len(line) < 80 for line in help_text.splitlines()), help_text)


if __name__ == "__main__":
    unittest.main()
