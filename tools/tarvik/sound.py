"""Listening to what the game plays, in plain Python: SDL's disk audio driver
writes the device's samples to a file in real time, and these helpers measure
their level and the frequencies in them."""

import array
import math
import re
import time
from pathlib import Path

RATE = 48000


def disk_audio_env(path):
    """Environment for the game to play into `path` as 32-bit float mono
    samples at RATE, through SDL's disk driver."""
    return {
        "SDL_AUDIO_DRIVER": "disk",
        "SDL_AUDIO_DISK_OUTPUT_FILE": str(path),
        "SDL_AUDIO_FORMAT": "F32",
        "SDL_AUDIO_CHANNELS": "1",
        "SDL_AUDIO_FREQUENCY": str(RATE),
    }


OUTPUT_LINE = re.compile(r"Audio output: disk driver, (\d+) Hz, (mono|stereo|(\d+) channels)")


def device_channels(log):
    """The channels the game's log says the device plays (SDL chooses them;
    the game's mono mix is the same on each), or None before the line."""
    found = OUTPUT_LINE.search(log)
    if not found:
        return None
    return {"mono": 1, "stereo": 2}.get(found.group(2)) or int(found.group(3))


class Recording:
    """The file the disk driver is writing, read as its first channel;
    positions are sample indices of that channel."""

    def __init__(self, path, channels=1):
        self.path = Path(path)
        self.channels = channels

    def length(self):
        """Samples written so far."""
        return self.path.stat().st_size // (4 * self.channels) if self.path.exists() else 0

    def samples(self, start=0, end=None):
        end = self.length() if end is None else end
        data = array.array("f")
        with open(self.path, "rb") as f:
            f.seek(start * 4 * self.channels)
            data.frombytes(f.read((end - start) * 4 * self.channels))
        return data[::self.channels] if self.channels > 1 else data

    def last(self, seconds):
        end = self.length()
        return self.samples(max(0, end - int(seconds * RATE)), end)

    def wait_for(self, condition, seconds=0.5, timeout=180, poll=0.5):
        """Polls the last `seconds` of the recording until `condition` holds
        for them; returns those samples, or None when the time is up."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.length() >= seconds * RATE:
                recent = self.last(seconds)
                if condition(recent):
                    return recent
            time.sleep(poll)
        return None


def rms(samples):
    return math.sqrt(sum(s * s for s in samples) / len(samples)) if samples else 0.0


def amplitude(samples, frequency):
    """The amplitude of one frequency in the samples (the Goertzel filter,
    scaled so that a pure sine of amplitude A reads about A)."""
    coefficient = 2.0 * math.cos(2.0 * math.pi * frequency / RATE)
    previous = older = 0.0
    for s in samples:
        previous, older = s + coefficient * previous - older, previous
    power = previous * previous + older * older - coefficient * previous * older
    return 2.0 * math.sqrt(max(power, 0.0)) / len(samples) if samples else 0.0


def dominant_frequency(samples, low=30, high=400, step=2):
    """The strongest frequency between `low` and `high` Hz, in `step` Hz."""
    return max(range(low, high + 1, step), key=lambda f: amplitude(samples, f))


def find_tone(recording, frequency, threshold, window=0.05):
    """The time in seconds of the first `window` of the recording in which
    `frequency` reaches `threshold` in amplitude, or None."""
    size = int(window * RATE)
    samples = recording.samples()
    for start in range(0, len(samples) - size, size):
        if amplitude(samples[start:start + size], frequency) >= threshold:
            return start / RATE
    return None
