"""What the demo, the benchmark and the soak run share: the game under an
outside frame counter (Mesa's overlay layer writing its figures to a file),
the first drawn frame seen through Xlib, resident memory read from /proc, and
an autopilot that drives the course with the arrow keys."""

import math
import subprocess
import time
from pathlib import Path

from tarvik import harness, hud, images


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


def wait_for_first_frame(game, started, timeout=300):
    """Seconds from `started` (a monotonic time taken just before the
    process was started) to the first frame seen in the window."""
    game.wait_for_window(timeout)
    pixels = images.WindowPixels(game.display.name)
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


def course(build_dir, name=None):
    """The checkpoints' (x, z) in driving order, as the game reads them, of
    the course called `name` (the first course by default)."""
    out = subprocess.run([str(Path(build_dir) / "tests" / "course-points"), str(Path(build_dir) / "assets"),
                          *([name] if name else [])],
                         capture_output=True, text=True, check=True, timeout=120).stdout
    return [(float(x), float(z)) for x, _, z in (line.split() for line in out.splitlines())]


class Autopilot:
    """Drives the course from outside, as a player would: reads where the car
    is off the heads-up window (which must be shown), steers towards the next
    checkpoint with the arrow keys, and backs out when it stops getting closer.
    The orbit camera keeps its start-up distance and angles, so the car stands
    at a fixed offset from the camera position shown."""

    # Camera position minus car position for distance 15, yaw pi/2, pitch 0.5.
    CAMERA_OFFSET = (15 * math.cos(0.5), 15 * math.sin(0.5), 0.0)
    REACHED = 7.0        # metres: the game collects at 8
    STRAIGHT = 0.2       # radians to the target within which no key is held
    STUCK_AFTER = 5.0    # seconds without getting closer
    REVERSE_FOR = 2.0

    def __init__(self, game, checkpoints):
        self.game = game
        self.checkpoints = checkpoints
        self.next = 0
        self.pixels = images.WindowPixels(game.display.name)
        self.reader = hud.PositionReader(harness.BUILD_DIR / "assets" / "fonts" / "GeistMono-Regular.ttf")
        self.held = set()
        self.readings = 0

    def car_position(self):
        x, y, width, height = hud.NUMBERS_BOX
        data = self.pixels.region(self.game.window, x, y, width, height)
        if data is None:
            return None
        camera = self.reader.position(images.grey_rows(data, width, height, 4))
        if camera is None:
            return None
        self.readings += 1
        return camera[0] - self.CAMERA_OFFSET[0], camera[2] - self.CAMERA_OFFSET[2]

    def press(self, keys):
        for key in sorted(self.held - keys):
            self.game.key_up(key)
        for key in sorted(keys - self.held):
            self.game.key_down(key)
        self.held = set(keys)

    def drive(self, seconds, on_tick=None):
        """Drives for `seconds` of wall time; returns the checkpoints passed."""
        end = time.monotonic() + seconds
        trail = []  # recent (time, x, z)
        best, best_at, reverse_until = float("inf"), time.monotonic(), 0.0
        steer = None
        try:
            while time.monotonic() < end and self.next < len(self.checkpoints):
                now = time.monotonic()
                car = self.car_position()
                if car is not None:
                    trail.append((now, *car))
                    target = self.checkpoints[self.next]
                    distance = math.dist(car, target)
                    if distance < self.REACHED:
                        self.next += 1
                        best, best_at = float("inf"), now
                        continue
                    if distance < best - 0.5:
                        best, best_at = distance, now
                    elif now - best_at > self.STUCK_AFTER and now > reverse_until:
                        reverse_until = now + self.REVERSE_FOR
                        best, best_at = distance, now + self.REVERSE_FOR
                    # Heading from the way the car has moved over the last metre or more.
                    moved = [p for p in trail if math.dist(p[1:], car) >= 1.0]
                    if moved:
                        _, px, pz = moved[-1]
                        fx, fz = car[0] - px, car[1] - pz
                        tx, tz = target[0] - car[0], target[1] - car[1]
                        # Positive when the target lies to the car's left.
                        turn = math.atan2(fz * tx - fx * tz, fx * tx + fz * tz)
                        steer = "Left" if turn > self.STRAIGHT else ("Right" if turn < -self.STRAIGHT else None)
                    trail = [p for p in trail if now - p[0] < 10]
                if now < reverse_until:
                    other = {"Left": "Right", "Right": "Left"}.get(steer)
                    self.press({"Down"} | ({other} if other else set()))
                else:
                    self.press({"Up"} | ({steer} if steer else set()))
                if on_tick:
                    on_tick(now)
                time.sleep(0.05)
        finally:
            self.press(set())
            self.pixels.close()
        return self.next
