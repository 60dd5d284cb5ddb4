"""Every asset file missing or broken: the program either stops with one clear
critical line and status 1, or, where it has a fallback, logs the error, keeps
drawing and quits cleanly on Escape. It never crashes or hangs.

All cases run one after another on one display, each in a scratch assets tree.
A case that ends in a fatal error stops early; the cases that keep running
cost a full start-up and a first frame, so faults in different objects that
each have a fallback share one run.
"""

import re
import struct
import subprocess
import unittest
import zlib
from dataclasses import dataclass, field

from tarvik.harness import BUILD_DIR, DisplayTestCase, Game, remove_tree, scratch_assets

ASSETS = BUILD_DIR / "assets"
FONT = "assets/fonts/GeistMono-Regular.ttf"
HEIGHTMAP = "assets/textures/heightmap.png"
PROPS = "assets/textures/props.png"
ATLAS = "assets/textures/text.png"
TERRAIN = {view: f"assets/textures/terrain_{view}.png" for view in ("front", "side", "up")}
VEHICLE_TEXTURE = "assets/models/vehicle/textures/luaz_transparent_baseColor.png"
TREE_TEXTURE = "assets/models/tree/textures/tree_baseColor.png"
MODELS = {name: f"assets/models/{name}/scene" for name in ("vehicle", "tree", "star")}
COURSES = "assets/courses"
VALLEY_COURSE = f"{COURSES}/valley.course"
# The other courses' files: their course files and their own maps.
OTHER_COURSES = sorted(path.stem for path in (ASSETS / "courses").glob("*.course") if path.stem != "valley")
OTHER_COURSE_FILES = {f"{COURSES}/{name}{suffix}" for name in OTHER_COURSES
                      for suffix in (".course", "/heightmap.png", "/props.png")}

CRITICAL = re.compile(r"^\[[\d:.]+\] \[critical\] (.*)$", re.MULTILINE)

# Start-up on a software driver under the validation layer takes long on a
# loaded machine; these only bound a hang.
FATAL_TIMEOUT = 240
DRAW_TIMEOUT = 300


def png(width, height, bit_depth=8, channels=4, value=128):
    """A valid PNG of one flat grey (or grey RGB/RGBA) value."""
    colour_type = {1: 0, 3: 2, 4: 6}[channels]
    sample = struct.pack(">H", value * 257) if bit_depth == 16 else bytes([value])
    row = b"\0" + sample * channels * width

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(row * height))
            + chunk(b"IEND", b""))


def original(relative):
    return (BUILD_DIR / relative).read_bytes()


def truncated(relative):
    data = original(relative)
    return data[:len(data) // 3]


def garbage(relative):
    """Bytes of the file's own length that are no valid file of any kind."""
    return bytes((i * 131 + 7) % 251 for i in range(len(original(relative))))


def shader_with_syntax_error(relative):
    source = original(relative)
    assert b"void main()" in source
    return source.replace(b"void main()", b"void main() this is not GLSL", 1)


def gltf_with_accessor_past_buffer(relative):
    """The first accessor claims many more elements than its buffer view holds."""
    text = original(relative).decode()
    broken = re.sub(r'"count":\s*\d+', '"count": 1000000', text, count=1)
    assert broken != text
    return broken.encode()


@dataclass
class Case:
    name: str
    remove: set = field(default_factory=set)
    replace: dict = field(default_factory=dict)
    fatal: str | None = None            # the one critical line, or None: the game must keep running
    lines: tuple = ()                   # lines the log must contain (level, text)


def fatal_case(name, message, remove=(), replace=None):
    return Case(name, set(remove), replace or {}, fatal=message)


def missing_file_cases():
    """One case for every file of the build's assets tree: an asset without an
    expectation here fails the test until one is added."""
    expected = {
        FONT: f'Failed to initialize ImGui: Failed to load font "{FONT}"',
        HEIGHTMAP: f"Failed to load heightmap: {HEIGHTMAP}",
        PROPS: f"Failed to load props texture: {PROPS}",
        ATLAS: f"Failed to load text atlas: {ATLAS}",
        VEHICLE_TEXTURE: f"Failed to load vehicle texture: {VEHICLE_TEXTURE}",
        TREE_TEXTURE: f"Failed to load tree texture: {TREE_TEXTURE}",
    }
    expected.update({path: f"Failed to load terrain texture: {path}" for path in TERRAIN.values()})
    models = {f"{stem}.{suffix}" for stem in MODELS.values() for suffix in ("gltf", "bin")}
    cases, unknown = [], []
    for path in sorted(ASSETS.rglob("*")):
        if path.is_dir():
            continue
        relative = str(path.relative_to(BUILD_DIR))
        if relative.startswith("assets/shaders/"):
            cases.append(fatal_case(f"missing {relative}",
                                    f"The specified shader file ({relative}) does not exist.", remove={relative}))
        elif relative in expected:
            cases.append(fatal_case(f"missing {relative}", expected[relative], remove={relative}))
        elif relative not in models and relative not in OTHER_COURSE_FILES and relative != VALLEY_COURSE:
            # the models and the course files have fallbacks: see fallback_cases
            unknown.append(relative)
    return cases, unknown


def broken_file_cases():
    shader = "assets/shaders/{}.glsl".format
    return [
        fatal_case("truncated heightmap", f"Failed to load heightmap: {HEIGHTMAP}",
                   replace={HEIGHTMAP: truncated(HEIGHTMAP)}),
        fatal_case("garbage heightmap", f"Failed to load heightmap: {HEIGHTMAP}",
                   replace={HEIGHTMAP: garbage(HEIGHTMAP)}),
        fatal_case("garbage prop map", f"Failed to load props texture: {PROPS}", replace={PROPS: garbage(PROPS)}),
        fatal_case("truncated terrain texture", f"Failed to load terrain texture: {TERRAIN['side']}",
                   replace={TERRAIN["side"]: truncated(TERRAIN["side"])}),
        fatal_case("garbage text atlas", f"Failed to load text atlas: {ATLAS}", replace={ATLAS: garbage(ATLAS)}),
        fatal_case("truncated vehicle texture", f"Failed to load vehicle texture: {VEHICLE_TEXTURE}",
                   replace={VEHICLE_TEXTURE: truncated(VEHICLE_TEXTURE)}),
        fatal_case("empty tree texture", f"Failed to load tree texture: {TREE_TEXTURE}",
                   replace={TREE_TEXTURE: b""}),
        fatal_case("garbage font", f'Failed to initialize ImGui: Failed to load font "{FONT}"',
                   replace={FONT: garbage(FONT)}),
        fatal_case("truncated font", f'Failed to initialize ImGui: Failed to load font "{FONT}"',
                   replace={FONT: truncated(FONT)}),
        # Syntax errors in a tessellation stage, a vertex stage and the last
        # fragment stage built at start-up; an empty file has no version line.
        fatal_case("syntax error in terrain.tese", f"Failed to compile shader ({shader('terrain.tese')}): ",
                   replace={shader("terrain.tese"): shader_with_syntax_error(shader("terrain.tese"))}),
        fatal_case("syntax error in tree.vert", f"Failed to compile shader ({shader('tree.vert')}): ",
                   replace={shader("tree.vert"): shader_with_syntax_error(shader("tree.vert"))}),
        fatal_case("syntax error in debug.frag", f"Failed to compile shader ({shader('debug.frag')}): ",
                   replace={shader("debug.frag"): shader_with_syntax_error(shader("debug.frag"))}),
        fatal_case("empty phong.frag", f"Failed to compile shader ({shader('phong.frag')}): ",
                   replace={shader("phong.frag"): b""}),
    ]


def fallback_cases():
    """Faults the game survives. Each run breaks at most one file of each
    object, so every expected line belongs to one fault."""
    gltf = {name: f"{stem}.gltf" for name, stem in MODELS.items()}
    bin_ = {name: f"{stem}.bin" for name, stem in MODELS.items()}
    parse = "glTF: failed to parse '{}'".format
    buffers = "glTF: failed to load buffers for '{}'".format
    no_tree = ("error", f"Tree glTF loaded no geometry from '{gltf['tree']}'")
    no_star = ("error", f"Star glTF loaded no geometry from '{gltf['star']}'")
    return [
        Case("models missing", remove=set(gltf.values()),
             lines=(("error", parse(gltf["vehicle"])), ("error", parse(gltf["tree"])),
                    ("error", parse(gltf["star"])), no_tree, no_star)),
        Case("model buffers missing", remove=set(bin_.values()),
             lines=(("error", buffers(gltf["vehicle"])), ("error", buffers(gltf["tree"])),
                    ("error", buffers(gltf["star"])), no_tree, no_star)),
        Case("models corrupt",
             replace={gltf["vehicle"]: original(gltf["vehicle"])[:len(original(gltf["vehicle"])) // 2],
                      gltf["tree"]: gltf_with_accessor_past_buffer(gltf["tree"]),
                      bin_["star"]: truncated(bin_["star"])},
             lines=(("error", parse(gltf["vehicle"])), ("error", parse(gltf["tree"])),
                    ("error", buffers(gltf["star"])), no_tree, no_star)),
        # An 8-bit heightmap is widened to 16 bits; a map with fewer rows than
        # columns is sampled without reading past its last row. Indices past
        # the vertices (a buffer of 0xFF) make the file invalid.
        Case("images of the wrong kind",
             replace={HEIGHTMAP: png(64, 32, 8, 1, 100), ATLAS: png(1, 1), TERRAIN["up"]: png(1, 1),
                      bin_["vehicle"]: b"\xff" * len(original(bin_["vehicle"]))},
             lines=(("info", "Heightmap loaded from disk: 64x32 (1 channels)"),
                    ("warning", "TerrainPhysics: Heightmap is not square (64x32), using width (64) as sample count"),
                    ("warning", f"Text atlas '{ATLAS}' has unexpected size 1x1 (expected 108x12)"),
                    ("error", parse(gltf["vehicle"])))),
        # The valley's course file gone, the game's own description of the
        # valley stands in; the other courses without maps are left out.
        Case("course files missing", remove={VALLEY_COURSE} | {f"{COURSES}/{name}/{map_}" for name in OTHER_COURSES
                                                               for map_ in ("heightmap.png", "props.png")},
             lines=(("info", "Course: valley (689 m, 12 checkpoints)"),
                    *(("warning", f"Course file '{COURSES}/{name}.course' cannot be read: Heightmap "
                                  f"'{COURSES}/{name}/heightmap.png' is not a file; it is left out.")
                      for name in OTHER_COURSES))),
        # Too small for a heightfield: the world has no ground and the car
        # falls; a prop map without props gives no course and no trees.
        Case("one-pixel heightmap and prop map",
             replace={HEIGHTMAP: png(1, 1, 16, 1), PROPS: png(1, 1, 8, 3, 0)},
             lines=(("error", "TerrainPhysics: Failed to create HeightFieldShape: HeightFieldShape: Sample count too low!"),
                    ("warning", "props.png contained no checkpoint pixels (R=255, G=0)"),
                    ("warning", "props.png contained no tree pixels (R=0, G=255, B=0)"))),
    ]


class BadAssetsTest(DisplayTestCase):
    def run_case(self, case):
        workdir = scratch_assets(remove=case.remove, replace=case.replace)
        try:
            with Game(self.display, workdir=workdir) as game:
                if case.fatal is None:
                    try:
                        game.wait_for_window(timeout=DRAW_TIMEOUT)
                        game.wait_until_drawn(timeout=DRAW_TIMEOUT)
                    except (RuntimeError, TimeoutError) as error:
                        game.finish(timeout=FATAL_TIMEOUT)
                        self.fail(f"no frame drawn: {error}\n{game.output}")
                    status = game.quit(timeout=FATAL_TIMEOUT)
                else:
                    try:
                        status = game.finish(timeout=FATAL_TIMEOUT)
                    except subprocess.TimeoutExpired:
                        self.fail(f"the game did not stop within {FATAL_TIMEOUT} s:\n{game.output}")
        finally:
            remove_tree(workdir)
        output = game.output
        self.assertGreaterEqual(status, 0, f"ended by signal {-status}:\n{output}")
        self.assertEqual(game.validation_messages(), [], output)
        criticals = CRITICAL.findall(output)
        if case.fatal is None:
            self.assertEqual(status, 0, output)
            self.assertEqual(criticals, [], output)
            for level, text in case.lines:
                self.assertIn(f"[{level}] {text}", output)
        else:
            self.assertEqual(status, 1, output)
            self.assertEqual(len(criticals), 1, output)
            self.assertTrue(criticals[0].startswith(case.fatal), f"{criticals[0]!r} is not {case.fatal!r}")

    def test_missing_and_broken_files(self):
        missing, unknown = missing_file_cases()
        self.assertEqual(unknown, [], "assets without an expected outcome when missing")
        for case in missing + broken_file_cases() + fallback_cases():
            with self.subTest(case.name):
                self.run_case(case)


if __name__ == "__main__":
    unittest.main()
