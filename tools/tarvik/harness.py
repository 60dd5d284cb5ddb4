"""Runs the real game in a real window on a private Xvfb display.

The game is started from the build directory (or from a scratch directory with
an altered assets tree) under the Khronos validation layer, driven with
xdotool and photographed with ImageMagick. Every test gets the game's output,
its exit status and the validation messages found in it. When the program is
a sanitizer build, any report of AddressSanitizer, LeakSanitizer or
UndefinedBehaviorSanitizer in its output fails the test.
"""

import ctypes
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from tarvik import images

REPO = Path(__file__).resolve().parents[2]
BUILD_DIR = Path(os.environ.get("TARVIK_BUILD_DIR", REPO / "build"))
PROGRAM = BUILD_DIR / "tarvik-dash"
WINDOW_TITLE = "Tarvik Dash"
VALIDATION_PATTERN = re.compile(r"Validation (Error|Warning)|VUID-")
ANSI_PATTERN = re.compile(r"\x1b\[[0-9;]*m")
# The first line of a sanitizer report: a memory error or leak, or undefined
# behaviour ("file.cpp:12:5: runtime error: ...").
SANITIZER_PATTERN = re.compile(r"ERROR: \w+Sanitizer|SUMMARY: \w+Sanitizer|runtime error:")


def use_build(build_dir):
    """Points the harness at another build directory (the optimised one)."""
    global BUILD_DIR, PROGRAM
    BUILD_DIR = Path(build_dir).resolve()
    PROGRAM = BUILD_DIR / "tarvik-dash"


def plain(text):
    """The text without terminal colour sequences."""
    return ANSI_PATTERN.sub("", text)


class Display:
    """A private Xvfb server; the display number is chosen by the server.

    It does not reset when its last client leaves: a server that does refuses
    connections for a moment, and a game started just after the previous one
    closed (or after a screenshot's connection) could then find no display."""

    def __init__(self, size="1920x1080x24"):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", size, "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            self.process.kill()
            raise RuntimeError("Xvfb did not start")
        self.name = f":{number}"

    def env(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.name
        return env

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class DisplayTestCase(unittest.TestCase):
    """Tests of one class share a private display, started once for them."""

    @classmethod
    def setUpClass(cls):
        cls.display = Display()

    @classmethod
    def tearDownClass(cls):
        cls.display.close()


# Where the car starts on the valley loop, in world metres (x, z).
SPAWN = (-7.5, -70.0)
CHECKPOINT = (255, 0, 0)
TREE = (0, 255, 0)


def map_pixel(x, z):
    """The pixel (column, row) of the 512 x 512 maps under world point (x, z)."""
    return round((x + 155) / 310 * 511), round((z + 155) / 310 * 511)


def prop_map(*points):
    """A prop map PNG, black but for `points`: (column, row, (r, g, b)) each."""
    draws = []
    for column, row, colour in points:
        draws += ["-fill", "rgb({},{},{})".format(*colour), "-draw", f"point {column},{row}"]
    return subprocess.run(["convert", "-size", "512x512", "xc:black", *draws, "-define", "png:color-type=2", "png:-"],
                          check=True, capture_output=True, timeout=60).stdout


def one_checkpoint_props(x=SPAWN[0], z=SPAWN[1]):
    """A prop map whose only checkpoint stands at (x, z), the valley's start
    by default: a car that lands there with its clock running finishes at once."""
    return prop_map((*map_pixel(x, z), CHECKPOINT))


def scratch_assets(remove=(), replace=None):
    """A scratch working directory whose assets tree links to the build's,
    without the files in `remove` and with `replace` {path: bytes} written in."""
    workdir = Path(tempfile.mkdtemp(prefix="tarvik-"))
    source = BUILD_DIR / "assets"
    for path in source.rglob("*"):
        if path.is_dir():
            continue
        relative = path.relative_to(BUILD_DIR)
        if str(relative) in remove:
            continue
        target = workdir / relative
        target.parent.mkdir(parents=True, exist_ok=True)
        os.symlink(path, target)
    for relative, data in (replace or {}).items():
        target = workdir / relative
        target.parent.mkdir(parents=True, exist_ok=True)
        if target.is_symlink():
            target.unlink()
        target.write_bytes(data)
    return workdir


# The player's settings asking for the Full quality: the pictures the tests
# compare are Full's, while the default, Auto, starts as Fast on lavapipe and
# moves the resolution with the machine's speed.
FULL_QUALITY_SETTINGS = b"[TarvikDash][Settings]\nQuality=Full\n"


def full_quality_assets(remove=(), replace=None):
    """A scratch working directory (see scratch_assets) whose "imgui.ini"
    asks for the Full quality, unless `replace` brings its own."""
    return scratch_assets(remove, {"imgui.ini": FULL_QUALITY_SETTINGS, **(replace or {})})


class WindowManager:
    """Openbox on a display, so that minimising, restoring and resizing a
    window behave as on a desktop. It keeps its settings in a private home
    folder and is up once it announces itself on the root window."""

    def __init__(self, display, timeout=60):
        self.home = Path(tempfile.mkdtemp(prefix="tarvik-wm-"))
        env = display.env()
        env.update(HOME=str(self.home), XDG_CONFIG_HOME=str(self.home / "config"),
                   XDG_CACHE_HOME=str(self.home / "cache"), XDG_DATA_HOME=str(self.home / "data"))
        self.process = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                self.close()
                raise RuntimeError(f"openbox ended with status {self.process.returncode}")
            found = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True,
                                   text=True, timeout=30).stdout
            if "window id" in found:
                return
            time.sleep(0.2)
        self.close()
        raise TimeoutError("openbox did not start")

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.home, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def send_delete_window(display_name, window):
    x11 = images.xlib()
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(_Event)]
    dpy = x11.XOpenDisplay(display_name.encode())
    if not dpy:
        raise RuntimeError("cannot open display " + display_name)
    try:
        event = _Event()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        x11.XSendEvent(dpy, window, 0, 0, ctypes.byref(event))
        x11.XFlush(dpy)
    finally:
        x11.XCloseDisplay(dpy)


def check_sanitizer_output(output):
    """Fails with the report when the output holds one from a sanitizer."""
    found = SANITIZER_PATTERN.search(output)
    if found:
        start = output.rfind("\n", 0, found.start()) + 1
        raise AssertionError("sanitizer report in the game's output:\n" + output[start:])


class Game:
    """One run of the program. Use as a context manager; `finish` collects the
    output once the process has ended."""

    def __init__(self, display=None, workdir=None, validation=True, extra_env=None, wrapper=(), program=None,
                 args=()):
        self.display = display
        self.workdir = Path(workdir) if workdir else BUILD_DIR
        env = display.env() if display else {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        if validation:
            env["VK_INSTANCE_LAYERS"] = "VK_LAYER_KHRONOS_validation"
        # The game plays into SDL's dummy audio driver: the whole sound path
        # runs, on a machine without a sound device (where the game would
        # warn that it has none) and without making a noise.
        env.setdefault("SDL_AUDIO_DRIVER", "dummy")
        env.update(extra_env or {})
        # Set for the sanitizer build: libraries that the game alone preloads.
        if os.environ.get("TARVIK_SANITIZER_PRELOAD"):
            env["LD_PRELOAD"] = os.environ["TARVIK_SANITIZER_PRELOAD"]
        self.log_file = tempfile.TemporaryFile()
        # A wrapper (a shell that sets up mounts, say) ends by exec'ing the
        # program, which it gets (with its arguments) after its own. `program`
        # is another copy of the game (an installed one) than the build's.
        self.process = subprocess.Popen([*wrapper, str(program or PROGRAM), *args], cwd=self.workdir, env=env,
                                        stdout=self.log_file, stderr=subprocess.STDOUT)
        self.window = None
        self.output = ""
        self.status = None

    # --- driving the window -------------------------------------------------
    def xdotool(self, *args, check=True):
        result = subprocess.run(["xdotool", *args], env=self.display.env(), capture_output=True,
                                text=True, timeout=30)
        if check and result.returncode != 0:
            raise RuntimeError(f"xdotool {' '.join(args)} failed: {result.stderr}")
        return result.stdout.strip()

    def wait_for_window(self, timeout=60):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError(f"the game ended before its window appeared:\n{self.read_output()}")
            found = self.xdotool("search", "--name", f"^{WINDOW_TITLE}$", check=False)
            if found:
                self.window = found.splitlines()[0]
                self.xdotool("windowfocus", "--sync", self.window, check=False)
                return self.window
            time.sleep(0.2)
        raise TimeoutError("no window titled " + WINDOW_TITLE)

    def wait_for_log(self, text, timeout=60):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if text in self.read_output():
                return True
            if self.process.poll() is not None:
                return text in self.read_output()
            time.sleep(0.1)
        return False

    def wait_until_drawn(self, timeout=180):
        """Waits for the first drawn frame: start-up (shader compilation and
        pipeline creation on a software driver) can take seconds on a loaded
        machine, and the window stays black until then."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError(f"the game ended before drawing:\n{self.read_output()}")
            if self.mean_colour() != (0, 0, 0):
                return True
            time.sleep(0.5)
        raise TimeoutError("the window stayed black")

    def mean_colour(self):
        """Mean colour of the window as 8-bit RGB."""
        return images.box_colour(images.screenshot(self.display.env(), self.window))

    def geometry(self):
        out = self.xdotool("getwindowgeometry", "--shell", self.window)
        values = dict(line.split("=", 1) for line in out.splitlines())
        return int(values["WIDTH"]), int(values["HEIGHT"])

    def key(self, *keys):
        self.xdotool("key", "--delay", "30", *keys)

    def key_down(self, key):
        self.xdotool("keydown", key)

    def key_up(self, key):
        self.xdotool("keyup", key)

    def hold(self, key, seconds):
        self.key_down(key)
        time.sleep(seconds)
        self.key_up(key)

    def drag(self, dx, dy, button=1):
        x, y = 640, 360
        self.xdotool("mousemove", "--window", self.window, str(x), str(y))
        self.xdotool("mousedown", str(button))
        for step in range(1, 11):
            self.xdotool("mousemove", "--window", self.window, str(x + dx * step // 10), str(y + dy * step // 10))
            time.sleep(0.03)
        self.xdotool("mouseup", str(button))

    def wheel(self, clicks):
        button = "4" if clicks > 0 else "5"
        for _ in range(abs(clicks)):
            self.xdotool("click", button)

    def close_window(self):
        """Asks the window to close the way a window manager does: a
        WM_DELETE_WINDOW client message (xdotool has no command for it)."""
        send_delete_window(self.display.name, int(self.window))

    def screenshot(self, path):
        return images.screenshot(self.display.env(), self.window, path)

    # --- ending ---------------------------------------------------------------
    def read_output(self):
        # The game writes through the same open file, which shares one offset
        # with ours: a seek here while the game runs would make its next line
        # overwrite the start of the log. pread leaves the offset alone.
        fd = self.log_file.fileno()
        return plain(os.pread(fd, os.fstat(fd).st_size, 0).decode(errors="replace"))

    def quit(self, timeout=60):
        self.key("Escape")
        return self.finish(timeout)

    def finish(self, timeout=60):
        try:
            self.status = self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.status = self.process.wait()
            raise
        finally:
            self.output = self.read_output()
        check_sanitizer_output(self.output)
        return self.status

    def validation_messages(self):
        return [line for line in self.output.splitlines() if VALIDATION_PATTERN.search(line)]

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log_file.close()


def remove_tree(path):
    shutil.rmtree(path, ignore_errors=True)
