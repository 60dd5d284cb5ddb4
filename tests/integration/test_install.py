"""The game installed: `cmake --install` into a scratch prefix puts the
program in games/, its assets in share/tarvik-dash/, a valid desktop entry,
icons at the sizes the icon theme asks for, the AppStream metadata, the
manual page, the copyright and the changelog; started from another folder it
finds its assets from its own place, keeps "imgui.ini" in
$XDG_CONFIG_HOME/tarvik-dash and the records in $XDG_DATA_HOME/tarvik-dash,
and leaves the folder it was started from alone. The Debian package CPack
makes from the same install holds those files, names the libraries the
program needs, passes lintian and appstreamcli with nothing to say, carries
one version everywhere, and runs unpacked."""

import gzip

import os
import re
import shutil
import stat
import struct
import subprocess
import tempfile
import unittest
from pathlib import Path

from tarvik import images
from tarvik.harness import BUILD_DIR, REPO, Display, Game, check_sanitizer_output, one_checkpoint_props

SHOT_DIR = Path(os.environ.get("TARVIK_SHOT_DIR", BUILD_DIR / "test-screens"))
NAME = "tarvik-dash"
# What an install holds besides the assets, below its prefix.
PROGRAM = f"games/{NAME}"
DESKTOP = f"share/applications/{NAME}.desktop"
ICON_SIZES = (48, 64, 128, 256)
ICONS = [f"share/icons/hicolor/{n}x{n}/apps/{NAME}.png" for n in ICON_SIZES]
APP_ID = "org.example.tarvik_dash"
METAINFO = f"share/metainfo/{APP_ID}.metainfo.xml"
MANUAL = f"share/man/man6/{NAME}.6.gz"
COPYRIGHT = f"share/doc/{NAME}/copyright"
CHANGELOG = f"share/doc/{NAME}/changelog.gz"
# Sanitizer runtimes are linked into the sanitizer build only, never shipped.
NOT_SHIPPED = re.compile(r"^(libasan|libubsan|liblsan|libtsan)")


def player_env(root):
    """The XDG folders of a player whose home is in `root`."""
    return {"HOME": str(root / "home"), "XDG_CONFIG_HOME": str(root / "config"),
            "XDG_DATA_HOME": str(root / "data"), "XDG_CACHE_HOME": str(root / "cache")}


def shipped_files(prefix):
    """The files of the build's install every copy of the game needs, below `prefix`."""
    assets = sorted(p.relative_to(BUILD_DIR) for p in (BUILD_DIR / "assets").rglob("*") if p.is_file())
    others = [PROGRAM, DESKTOP, METAINFO, MANUAL, COPYRIGHT, CHANGELOG, *ICONS]
    return [Path(f) for f in others] + [Path(f"share/{NAME}") / a for a in assets]


def project_version():
    """The version in its one place: CMakeLists.txt's project()."""
    text = (REPO / "CMakeLists.txt").read_text()
    return re.search(r"^project\(tarvik-dash VERSION (\S+) ", text, re.MULTILINE).group(1)


def sanitized_build():
    return "TARVIK_SANITIZE:BOOL=ON" in (BUILD_DIR / "CMakeCache.txt").read_text()


def checked(*command, timeout=300):
    """The output of a checker that must pass and say nothing but its verdict."""
    result = subprocess.run(command, capture_output=True, text=True, timeout=timeout)
    return result.returncode, (result.stdout + result.stderr).strip()


def png_size(path):
    header = Path(path).read_bytes()[:24]
    if header[:8] != b"\x89PNG\r\n\x1a\n" or header[12:16] != b"IHDR":
        raise AssertionError(f"{path} is not a PNG")
    return struct.unpack(">II", header[16:24])


def play_and_quit(test, display, program, workdir, env, finish):
    """Starts `program` in `workdir`, waits for its picture and, when asked,
    for a finish that is a new best; quits with Escape. The game's run."""
    with Game(display, workdir=workdir, program=program, extra_env=env) as game:
        game.wait_for_window()
        game.wait_until_drawn()
        shot = game.screenshot(SHOT_DIR / f"install-{workdir.name}.png")
        test.assertNotEqual(images.box_colour(shot), (0, 0, 0))
        if finish:
            game.key("Up")
            test.assertTrue(game.wait_for_log("New best time: ", timeout=180), game.read_output())
        status = game.quit(timeout=180)
    test.assertEqual(status, 0, game.output)
    test.assertEqual(game.validation_messages(), [])
    test.assertNotIn("[error]", game.output)
    # Nothing about the folders or files (the one-checkpoint course's map has
    # no trees, which is worth its warning elsewhere).
    warned = [line for line in game.output.splitlines() if "[warning]" in line and "no tree pixels" not in line]
    test.assertEqual(warned, [])
    return game


class InstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = Path(tempfile.mkdtemp(prefix="tarvik-install-"))
        cls.prefix = cls.root / "prefix"
        installed = subprocess.run(["cmake", "--install", str(BUILD_DIR), "--prefix", str(cls.prefix)],
                                   capture_output=True, text=True, timeout=300)
        if installed.returncode != 0:
            raise AssertionError(f"cmake --install failed:\n{installed.stdout}{installed.stderr}")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def test_the_install_holds_the_program_its_assets_the_entry_and_the_icon(self):
        missing = [str(f) for f in shipped_files(self.prefix) if not (self.prefix / f).is_file()]
        self.assertEqual(missing, [])
        self.assertTrue(os.access(self.prefix / PROGRAM, os.X_OK))
        for size, icon in zip(ICON_SIZES, ICONS):
            self.assertEqual(png_size(self.prefix / icon), (size, size))
        entry = (self.prefix / DESKTOP).read_text()
        self.assertTrue(entry.startswith("[Desktop Entry]\n"), entry)
        for line in ("Type=Application", "Name=Tarvik Dash", f"Exec={NAME}", f"Icon={NAME}", "Terminal=false"):
            self.assertIn(line + "\n", entry)
        self.assertRegex(entry, r"\nCategories=Game;")
        status, said = checked("desktop-file-validate", str(self.prefix / DESKTOP))
        self.assertEqual((status, said), (0, ""))

    def test_the_manual_page_describes_every_option_help_does(self):
        page = gzip.decompress((self.prefix / MANUAL).read_bytes()).decode()
        self.assertIn(f'.TH TARVIK\\-DASH 6 "" "Tarvik Dash {project_version()}"', page)
        help_text = subprocess.run([str(BUILD_DIR / NAME), "--help"], capture_output=True, text=True,
                                   timeout=60).stdout
        options = sorted(set(re.findall(r"^  (--[a-z-]+)", help_text, re.MULTILINE)))
        self.assertGreaterEqual(len(options), 6, help_text)
        for option in options:
            escaped = option.replace("-", "\\-")
            self.assertIn(f"\\fB{escaped}\\fR", page)

    def test_started_elsewhere_it_plays_and_keeps_the_players_files_in_the_xdg_folders(self):
        (self.prefix / f"share/{NAME}/assets/textures/props.png").write_bytes(one_checkpoint_props())
        player = self.root / "player"
        workdir = player / "elsewhere"
        workdir.mkdir(parents=True)
        env = player_env(player)
        with Display() as display:
            game = play_and_quit(self, display, self.prefix / PROGRAM, workdir, env, finish=True)
        config = player / "config" / NAME
        data = player / "data" / NAME
        self.assertIn(f"Player files: settings in {config}, records in {data}", game.output)
        self.assertIn(f"[info] Tarvik Dash {project_version()}\n", game.output)
        self.assertEqual(len(re.findall("Player files: ", game.output)), 1, game.output)
        self.assertIn("[TarvikDash][Settings]", (config / "imgui.ini").read_text())
        self.assertTrue((data / "records.txt").read_text().startswith("TarvikDashRecords 2\n"))
        # Made private, as the XDG rules ask; nothing in the start folder; the
        # compiled shaders and the pipeline cache in the cache folder.
        cache = player / "cache" / NAME
        for folder in (config, data, cache):
            self.assertEqual(stat.S_IMODE(folder.stat().st_mode), 0o700, folder)
        self.assertEqual(list(workdir.iterdir()), [])
        self.assertTrue((cache / "shaders").is_dir(), game.output)
        self.assertTrue((cache / "pipelines.bin").is_file(), game.output)
        self.assertEqual(sorted(p.name for p in config.iterdir()), ["imgui.ini"])
        self.assertEqual(sorted(p.name for p in data.iterdir()), ["records.txt"])

        # A file named on the command line is the start folder's: the record
        # just made, verified from its own folder by a relative name.
        run_env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        if os.environ.get("TARVIK_SANITIZER_PRELOAD"):
            run_env["LD_PRELOAD"] = os.environ["TARVIK_SANITIZER_PRELOAD"]
        verified = subprocess.run([str(self.prefix / PROGRAM), "--verify", "records.txt"], cwd=data, env=run_env,
                                  capture_output=True, text=True, timeout=300)
        check_sanitizer_output(verified.stdout + verified.stderr)
        self.assertEqual(verified.returncode, 0, verified.stdout + verified.stderr)
        self.assertIn("Verified: ", verified.stdout)


class PackageTest(unittest.TestCase):
    """The package of the build, made with CPack as tools/package does."""

    @classmethod
    def setUpClass(cls):
        cls.root = Path(tempfile.mkdtemp(prefix="tarvik-package-"))
        made = subprocess.run(["cpack", "--config", str(BUILD_DIR / "CPackConfig.cmake"), "-B",
                               str(cls.root / "out")], capture_output=True, text=True, timeout=900)
        if made.returncode != 0:
            raise AssertionError(f"cpack failed:\n{made.stdout}{made.stderr}")
        packages = list((cls.root / "out").glob("*.deb"))
        if len(packages) != 1:
            raise AssertionError(f"cpack made {packages}:\n{made.stdout}")
        cls.package = packages[0]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", str(self.package), name], check=True, capture_output=True,
                              text=True, timeout=60).stdout.strip()

    def test_its_file_list_holds_the_install_under_usr(self):
        listing = subprocess.run(["dpkg-deb", "-c", str(self.package)], check=True, capture_output=True, text=True,
                                 timeout=120).stdout
        files = {line.split()[-1].removeprefix("./") for line in listing.splitlines() if line.startswith("-")}
        missing = [str(f) for f in shipped_files(Path("usr")) if str(Path("usr") / f) not in files]
        self.assertEqual(missing, [])
        self.assertEqual(self.field("Package"), NAME)
        self.assertEqual(self.field("Section"), "games")

    def test_lintian_has_nothing_to_say(self):
        if sanitized_build():
            self.skipTest("the package is the regular build's; this one links runtimes no package ships")
        status, said = checked("lintian", str(self.package), timeout=600)
        # Lintian's word about being run as root (the build root has no other user) is not about the package.
        said = "\n".join(line for line in said.splitlines() if "running with root privileges" not in line)
        self.assertEqual((status, said), (0, ""))

    def test_its_appstream_metadata_is_valid(self):
        unpacked = self.unpacked()
        status, said = checked("appstreamcli", "validate", "--no-net", "--pedantic",
                               str(unpacked / "usr" / METAINFO))
        self.assertEqual(status, 0, said)
        self.assertNotRegex(said, r"(?m)^[EW]:", said)

    def test_one_version_everywhere(self):
        version = project_version()
        unpacked = self.unpacked()
        self.assertEqual(self.field("Version"), version)
        shown = subprocess.run([str(unpacked / "usr" / PROGRAM), "--version"], capture_output=True, text=True,
                               timeout=60)
        self.assertEqual((shown.returncode, shown.stdout), (0, f"{NAME} {version}\n"))
        releases = re.findall(r'<release version="([^"]+)"', (unpacked / "usr" / METAINFO).read_text())
        self.assertEqual(releases[:1], [version])
        changelog = gzip.decompress((unpacked / "usr" / CHANGELOG).read_bytes()).decode()
        self.assertTrue(changelog.startswith(f"{NAME} ({version}) "), changelog)

    def unpacked(self):
        """The package's files, unpacked once for the tests that read them."""
        folder = self.root / "files"
        if not folder.exists():
            subprocess.run(["dpkg-deb", "-x", str(self.package), str(folder)], check=True, timeout=300)
        return folder

    def test_it_depends_on_every_library_the_program_is_linked_with(self):
        unpacked = self.root / "deps"
        subprocess.run(["dpkg-deb", "-x", str(self.package), str(unpacked)], check=True, timeout=300)
        depends = {alternative.strip().split()[0] for group in self.field("Depends").split(",")
                   for alternative in group.split("|")}
        program = str(unpacked / "usr" / PROGRAM)
        headers = subprocess.run(["objdump", "-p", program], check=True, capture_output=True, text=True,
                                 timeout=60).stdout
        needed = re.findall(r"^\s*NEEDED\s+(\S+)", headers, re.MULTILINE)
        self.assertIn("libvulkan.so.1", needed)
        # Where the loader finds them here; the libraries those need are their
        # own packages' dependencies.
        found = dict(re.findall(r"^\s*(\S+) => (/\S+)", subprocess.run(
            ["ldd", program], check=True, capture_output=True, text=True, timeout=60).stdout, re.MULTILINE))
        unnamed = []
        for name in needed:
            if NOT_SHIPPED.match(name):
                continue
            owners = self.owners(Path(found[name])) if name in found else set()
            if not owners & depends:
                unnamed.append(f"{name} ({', '.join(sorted(owners)) or 'no package'})")
        self.assertEqual(unnamed, [], f"Depends: {self.field('Depends')}")

    @staticmethod
    def owners(path):
        """The packages that hold `path` (under either of its merged /usr names)."""
        names = {str(path), str(path.resolve())}
        names |= {"/usr" + n for n in names if not n.startswith("/usr/")}
        names |= {n.removeprefix("/usr") for n in names if n.startswith("/usr/")}
        found = subprocess.run(["dpkg", "-S", *sorted(names)], capture_output=True, text=True, timeout=60).stdout
        packages = {line.split(":")[0] for line in found.splitlines() if ": " in line}
        # A dependency may name what a package provides (the library's shlibs
        # file may say "libspdlog1.15-fmt10" for libspdlog1.15).
        for package in sorted(packages):
            provides = subprocess.run(["dpkg-query", "-W", "-f=${Provides}", package], capture_output=True,
                                      text=True, timeout=60).stdout
            packages |= {item.strip().split()[0] for item in provides.split(",") if item.strip()}
        return packages

    def test_unpacked_it_plays_from_another_folder(self):
        unpacked = self.root / "unpacked"
        subprocess.run(["dpkg-deb", "-x", str(self.package), str(unpacked)], check=True, timeout=300)
        player = self.root / "player"
        workdir = player / "started-here"
        workdir.mkdir(parents=True)
        with Display() as display:
            play_and_quit(self, display, unpacked / "usr" / PROGRAM, workdir, player_env(player), finish=False)
        self.assertTrue((player / "config" / NAME / "imgui.ini").is_file())
        self.assertEqual(list(workdir.iterdir()), [])


if __name__ == "__main__":
    unittest.main()
