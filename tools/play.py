"""What the demo, the benchmark and the soak run share: the game under an
outside frame counter (Mesa's overlay layer writing its figures to a file),
the first drawn frame seen through Xlib, resident memory read from /proc, and
the planned demo drive replayed as key presses."""

import ctypes
import ctypes.util
import os
import sys
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "tests" / "integration"))
import harness  # noqa: E402

DRIVE_PLAN = REPO / "tools" / "demo-drive.txt"
# Frames longer than this advance the game's clock by this much only (the
# fixed-step accumulator's clamp), so a slow game plays in slow motion.
FRAME_CLAMP = 0.1


def use_build(build_dir):
    """Points the harness at another build directory (the optimised one)."""
    harness.BUILD_DIR = Path(build_dir).resolve()
    harness.PROGRAM = harness.BUILD_DIR / "tarvik-dash"


class FrameCounter:
    """Reads the overlay layer's file: one line per sampling period with the
    frame rate over that period and its length in microseconds."""

    def __init__(self, path, period_ms=250):
        self.path = Path(path)
        if self.path.exists():
            self.path.unlink()
        self.env = {
            "VK_INSTANCE_LAYERS": "VK_LAYER_MESA_overlay",
            "VK_LAYER_MESA_OVERLAY_CONFIG": f"output_file={self.path},fps_sampling_period={period_ms},no_display=1",
        }

    def rows(self):
        """(fps, seconds) per complete period so far."""
        if not self.path.exists():
            return []
        result = []
        for line in self.path.read_text().splitlines()[1:]:
            fields = [f.strip() for f in line.split(",")]
            try:
                result.append((float(fields[2]), int(fields[3]) / 1e6))
            except (IndexError, ValueError):
                pass  # a line being written
        return result

    @staticmethod
    def rate(rows):
        """Frames per second over the rows: all frames over all time."""
        seconds = sum(s for _, s in rows)
        return sum(f * s for f, s in rows) / seconds if seconds else 0.0


def add_env(env, extra):
    """Adds layers to VK_INSTANCE_LAYERS instead of replacing them."""
    merged = dict(env)
    for key, value in extra.items():
        if key == "VK_INSTANCE_LAYERS" and merged.get(key):
            merged[key] = merged[key] + ":" + value
        else:
            merged[key] = value
    return merged


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class WindowPixels:
    """Cheap reads of a window's pixels through Xlib (a few milliseconds,
    where a screenshot takes a few hundred). X errors (a window not yet
    viewable) are ignored instead of ending the process."""

    _handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)

    def __init__(self, display_name):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x11 = self.x11
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XGetImage.restype = ctypes.POINTER(_XImage)
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XFree.argtypes = [ctypes.c_void_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self._ignore = self._handler_type(lambda display, event: 0)
        x11.XSetErrorHandler(self._ignore)
        self.dpy = x11.XOpenDisplay(display_name.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display " + display_name)

    def drawn(self, window, width=1280, height=720):
        """Whether anything but black shows in a grid of small patches."""
        for fx in (0.25, 0.5, 0.75):
            for fy in (0.25, 0.5, 0.75):
                image = self.x11.XGetImage(self.dpy, int(window), int(width * fx), int(height * fy), 4, 4,
                                           0xFFFFFFFF, 2)  # ZPixmap
                if not image:
                    continue
                try:
                    size = image.contents.bytes_per_line * image.contents.height
                    data = bytes(image.contents.data[:size])
                finally:
                    self.x11.XFree(image.contents.data)
                    self.x11.XFree(image)
                if any(data):
                    return True
        return False

    def close(self):
        self.x11.XCloseDisplay(self.dpy)


def wait_for_first_frame(game, started, timeout=300):
    """Seconds from `started` (a monotonic time taken just before the
    process was started) to the first frame seen in the window."""
    game.wait_for_window(timeout)
    pixels = WindowPixels(game.display.name)
    try:
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if game.process.poll() is not None:
                raise RuntimeError("the game ended before drawing:\n" + game.read_output())
            if pixels.drawn(game.window):
                return time.monotonic() - started
            time.sleep(0.005)
    finally:
        pixels.close()
    raise TimeoutError("the window stayed black")


def memory(pid):
    """(resident, peak resident) of a process in MiB, from /proc."""
    values = {}
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        key, _, rest = line.partition(":")
        if key in ("VmRSS", "VmHWM"):
            values[key] = int(rest.split()[0]) / 1024
    return values.get("VmRSS", 0.0), values.get("VmHWM", 0.0)


def read_plan(path=DRIVE_PLAN):
    """[(simulated seconds, key, down)] of the planned drive."""
    plan = []
    for line in Path(path).read_text().splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        seconds, key, state = line.split()
        plan.append((float(seconds), key, state == "down"))
    return plan


def play_plan(game, counter, plan, on_tick=None, tick=0.05):
    """Sends the planned presses when the game's own clock reaches them. The
    game's clock runs slower than the wall clock when a frame takes longer
    than the clamp, so its rate is estimated from the recent frame rate."""
    game_time = 0.0
    index = 0
    last = time.monotonic()
    held = set()
    try:
        while index < len(plan):
            now = time.monotonic()
            rows = counter.rows()[-4:]
            fps = FrameCounter.rate(rows) if rows else 1 / FRAME_CLAMP
            game_time += (now - last) * min(1.0, fps * FRAME_CLAMP)
            last = now
            while index < len(plan) and plan[index][0] <= game_time:
                _, key, down = plan[index]
                if down:
                    game.key_down(key)
                    held.add(key)
                else:
                    game.key_up(key)
                    held.discard(key)
                index += 1
            if on_tick:
                on_tick(game_time)
            time.sleep(tick)
    finally:
        for key in held:
            game.key_up(key)
    return game_time
