"""The cache folder: a second start takes every shader from it, and a changed
stage or include, a broken entry and another device's pipeline cache each lead
to a fresh compile (with a warning for what was refused)."""

import hashlib
import re
import struct
import unittest

from tarvik.harness import DisplayTestCase, Game, remove_tree, scratch_assets

SUMMARY = re.compile(r"\[info\] Shaders: (\d+) compiled, (\d+) from cache\.")
FIRST_FRAME = re.compile(r"\[info\] First frame presented (\d+\.\d\d) s after start\.")
PIPELINE_MAGIC = b"TDPIPECA"
PIPELINE_HEADER = len(PIPELINE_MAGIC) + 4 + 8 + 32  # magic, format, size, SHA-256


def pipeline_data(file_bytes):
    """The driver's data in pipelines.bin (its Vulkan header first)."""
    assert file_bytes.startswith(PIPELINE_MAGIC)
    return file_bytes[PIPELINE_HEADER:]


def pipeline_file(data):
    """pipelines.bin holding `data`, with its own checks right."""
    return PIPELINE_MAGIC + struct.pack("<IQ", 1, len(data)) + hashlib.sha256(data).digest() + data


class ShaderCacheTest(DisplayTestCase):
    def start(self, workdir):
        """Starts the game in `workdir` until its first frame, quits, and
        returns (compiled, from cache, output)."""
        with Game(self.display, workdir=workdir) as game:
            game.wait_for_window()
            self.assertTrue(game.wait_for_log("Shaders:", timeout=300), game.read_output())
            status = game.quit()
        self.assertEqual(status, 0, game.output)
        self.assertEqual(game.validation_messages(), [])
        self.assertRegex(game.output, FIRST_FRAME)
        found = SUMMARY.search(game.output)
        self.assertIsNotNone(found, game.output)
        return int(found.group(1)), int(found.group(2)), game.output

    def test_second_start_compiles_nothing_and_every_change_compiles_again(self):
        workdir = scratch_assets()
        cache = workdir / "cache"
        try:
            # A stage several pipelines share is compiled once and then
            # taken from the cache already in the first start.
            compiled, cached, output = self.start(workdir)
            self.assertGreater(compiled, 10)
            self.assertLess(cached, compiled)
            total = compiled + cached
            self.assertNotIn("[warning]", output)
            entries = sorted((cache / "shaders").glob("*.spv"))
            self.assertGreater(len(entries), 10)
            self.assertEqual(sorted(cache.glob("**/*.tmp")), [], "no temporary file is left")
            own_pipelines = (cache / "pipelines.bin").read_bytes()

            compiled, cached, output = self.start(workdir)
            self.assertEqual((compiled, cached), (0, total), "the second start compiles nothing")
            self.assertNotIn("[warning]", output)

            # A comment appended to a copy of one stage.
            stage = workdir / "assets/shaders/text.frag.glsl"
            text = stage.read_text()
            stage.unlink()
            stage.write_text(text + "// edited\n")
            compiled, cached, _ = self.start(workdir)
            self.assertIn(compiled, (1, 2), "only the pipelines of the edited stage compile it")
            self.assertEqual(compiled + cached, total)
            edited_stage = compiled

            # A comment appended to an include shared by several stages.
            include = workdir / "assets/shaders/include/display.glsl"
            text = include.read_text()
            include.unlink()
            include.write_text(text + "// edited\n")
            compiled, cached, _ = self.start(workdir)
            self.assertGreater(compiled, edited_stage)
            self.assertLess(compiled, total)
            self.assertEqual(compiled + cached, total)

            # A broken entry: its file is named in a warning, compiled again
            # and written whole.
            # The newest entry is one the sources use now.
            entries = sorted((cache / "shaders").glob("*.spv"), key=lambda p: p.stat().st_mtime)
            broken = entries[-1]
            good = broken.read_bytes()
            broken.write_bytes(good[:len(good) // 2])
            compiled, cached, output = self.start(workdir)
            self.assertEqual((compiled, cached), (1, total - 1))
            self.assertIn(f"[warning] Shader cache file '{broken.relative_to(workdir)}' is broken", output)
            self.assertEqual(broken.read_bytes(), good)

            # The pipeline cache of another device: refused with a warning and
            # written again for this one at exit; the shaders stay cached.
            data = bytearray(pipeline_data(own_pipelines))
            data[8:12] = struct.pack("<I", 0x10DE)  # the header's vendor
            (cache / "pipelines.bin").write_bytes(pipeline_file(bytes(data)))
            compiled, cached, output = self.start(workdir)
            self.assertEqual((compiled, cached), (0, total))
            self.assertRegex(output, r"\[warning\] Pipeline cache file 'cache/pipelines.bin' is not used "
                                     r"\(it was made by device 10de:")
            rewritten = pipeline_data((cache / "pipelines.bin").read_bytes())
            self.assertEqual(rewritten[:32], pipeline_data(own_pipelines)[:32], "this device's header again")
        finally:
            remove_tree(workdir)


if __name__ == "__main__":
    unittest.main()
