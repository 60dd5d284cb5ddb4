"""Reads the camera position off the heads-up window ("Position: x, y, z"),
the way a player would read it: the line is cut into glyphs at the blank
columns, dots, commas and minus signs are told apart by their size and place,
and each digit is matched against the same font rendered by ImageMagick.
Also the race clock's glyphs, for tests that watch the clock run or stand."""

import time
from pathlib import Path

from tarvik import images

# The heads-up window opens at (60, 60) when no saved layout exists; its third
# line, after "Position: ", holds the three numbers.
NUMBERS_BOX = (148, 130, 232, 16)  # x, y, width, height in window pixels
INK = 110  # grey level above which a pixel belongs to a glyph
# Dear ImGui sizes a font by its line height (ascent + descent), ImageMagick by
# its em: 16 px of line are 16 / 1.164 em for this font.
TEMPLATE_POINTS = "13.74"
GRID = (5, 11)


def glyphs(rows):
    """(first column, end column, top row, end row) of each run of inked columns."""
    height, width = len(rows), len(rows[0])
    inked = [any(rows[r][c] > INK for r in range(height)) for c in range(width)]
    found = []
    c = 0
    while c < width:
        if inked[c]:
            start = c
            while c < width and inked[c]:
                c += 1
            lines = [r for r in range(height) if any(rows[r][x] > INK for x in range(start, c))]
            found.append((start, c, lines[0], lines[-1] + 1))
        c += 1
    return found


def features(rows, start, end, top, bottom):
    """Mean ink over a grid laid on the glyph's columns and the line's digit height."""
    columns, lines = GRID
    values = []
    for gy in range(lines):
        y0 = top + gy * (bottom - top) / lines
        y1 = top + (gy + 1) * (bottom - top) / lines
        for gx in range(columns):
            x0 = start + gx * (end - start) / columns
            x1 = start + (gx + 1) * (end - start) / columns
            total = count = 0
            for y in range(int(y0), max(int(y0) + 1, int(round(y1)))):
                for x in range(int(x0), max(int(x0) + 1, int(round(x1)))):
                    total += rows[y][x]
                    count += 1
            values.append(total / count / 255)
    return values


def digit_band(found):
    """Top and bottom of the digits: the tallest glyphs of the line."""
    tallest = max(g[3] - g[2] for g in found)
    top = min(g[2] for g in found if g[3] - g[2] >= tallest - 1)
    return top, top + tallest


class PositionReader:
    def __init__(self, font):
        rows = images.text_rows(font, TEMPLATE_POINTS, "0123456789")
        found = glyphs(rows)
        if len(found) != 10:
            raise RuntimeError(f"the digit templates of {font} came out as {len(found)} glyphs")
        top, bottom = digit_band(found)
        self.templates = {str(d): features(rows, g[0], g[1], top, bottom) for d, g in enumerate(found)}

    def text(self, rows):
        found = glyphs(rows)
        if not found:
            return ""
        top, bottom = digit_band(found)
        tall = bottom - top
        text = ""
        previous_end = None
        for start, end, first, last in found:
            if previous_end is not None and start - previous_end > 5:
                text += " "
            previous_end = end
            height = last - first
            if height <= tall * 0.3 and last <= top + tall * 0.8:
                text += "-"
            elif last > bottom + 1 and height < tall * 0.6:
                text += ","
            elif height <= tall * 0.3:
                text += "."
            elif height < tall - 2:
                text += "?"
            else:
                glyph = features(rows, start, end, top, bottom)
                text += min(self.templates,
                            key=lambda d: sum((a - b) ** 2 for a, b in zip(self.templates[d], glyph)))
        return text

    def position(self, rows):
        """(x, y, z) or None when the line does not read as three numbers."""
        parts = self.text(rows).replace(" ", "").split(",")
        if len(parts) != 3:
            return None
        try:
            return tuple(float(p) for p in parts)
        except ValueError:
            return None


def read_png(path):
    """The numbers' rows of grey levels from a saved picture of the window."""
    width, height = NUMBERS_BOX[2:]
    return images.grey_rows(images.grey_pixels(path, NUMBERS_BOX), width, height)


if __name__ == "__main__":
    # python3 -m tarvik.hud FONT SCREENSHOT...: the position each picture shows.
    import sys
    reader = PositionReader(Path(sys.argv[1]))
    for name in sys.argv[2:]:
        print(name, reader.position(read_png(name)))


# The clock's glyphs: 8 cells of 36 x 48 px from (12, 12), 4 px apart; the
# hundredths are the last two. (x, y, width, height)
CLOCK_BOX = (12, 12, 8 * 36 + 7 * 4, 48)


def clock_pixels(path):
    """The pure white glyph pixels of the clock: the ground behind it moves
    while the car settles, the glyphs only when the time changes."""
    return images.grey_pixels(path, CLOCK_BOX, white_only=True)


def changed_share(first, second):
    """The share of the clock's glyph pixels that differ between two shots."""
    a, b = clock_pixels(first), clock_pixels(second)
    return sum(x != y for x, y in zip(a, b)) / max(len(a), 1)


def wait_for_clock(game, path, timeout=180):
    """A screenshot once the window shows the clock (it cannot be taken
    before the world is built and the first frame presented)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            game.screenshot(path)
            if len(set(clock_pixels(path))) > 1:
                return path
        except Exception:  # the window is not viewable yet
            pass
        time.sleep(0.5)
    raise TimeoutError("the game drew no frame")
