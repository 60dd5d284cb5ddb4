"""Pictures of the game window: screenshots, colours of boxes, pixels of a
region and differences between two pictures, through ImageMagick, plus cheap
reads of a live window's pixels through Xlib.

An image is a path to a picture file or the bytes of a PNG. A box is
(x, y, width, height) in pixels."""

import ctypes
import ctypes.util
import subprocess
from pathlib import Path

_TIMEOUT = 60


def _source(image):
    """ImageMagick's input name and the bytes to feed it, for a path or PNG bytes."""
    if isinstance(image, (bytes, bytearray)):
        return "png:-", bytes(image)
    return str(image), None


def _convert(image, *args):
    name, data = _source(image)
    return subprocess.run(["convert", name, *args], input=data, capture_output=True, check=True,
                          timeout=_TIMEOUT).stdout


def _crop(box):
    x, y, width, height = box
    return ["-crop", f"{width}x{height}+{x}+{y}", "+repage"]


def screenshot(env, window, path=None):
    """A picture of a window (or of the whole screen when `window` is None)
    on the display of `env`: saved to `path` and returned as that path, or
    returned as PNG bytes when no path is given."""
    target = "png:-" if path is None else str(path)
    if path is not None:
        Path(path).parent.mkdir(parents=True, exist_ok=True)
    result = subprocess.run(["import", "-window", str(window or "root"), target], env=env, capture_output=True,
                            check=path is not None, timeout=_TIMEOUT)
    return result.stdout if path is None else Path(path)


def box_colour(image, box=None):
    """Mean colour of a box of an image (the whole image without one) as
    8-bit RGB; black for data ImageMagick cannot read (a window grabbed
    before it was viewable)."""
    try:
        out = _convert(image, *(_crop(box) if box else []), "-resize", "1x1!", "-format",
                       "%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]", "info:").decode()
    except subprocess.CalledProcessError:
        if box is not None:
            raise
        return (0, 0, 0)
    values = out.split()
    return tuple(int(v) for v in values) if len(values) == 3 else (0, 0, 0)


def image_size(image):
    name, data = _source(image)
    out = subprocess.run(["identify", "-format", "%w %h", name], input=data, capture_output=True, check=True,
                         timeout=_TIMEOUT).stdout
    width, height = out.decode().split()
    return int(width), int(height)


def rgb_pixels(image, box):
    """The (r, g, b) pixels of a box, row by row."""
    data = _convert(image, *_crop(box), "-depth", "8", "rgb:-")
    return [tuple(data[i:i + 3]) for i in range(0, len(data) - 2, 3)]


def grey_pixels(image, box, white_only=False):
    """The 8-bit grey levels of a box, row by row, as bytes; with
    `white_only` every pixel that is not pure white reads as black."""
    mask = ["-fill", "black", "+opaque", "white"] if white_only else []
    return _convert(image, *_crop(box), *mask, "-colorspace", "gray", "-depth", "8", "gray:-")


def grey_rows(data, width, height, bytes_per_pixel=1):
    """Rows of grey levels from grey bytes, or from 32-bit B, G, R, X pixels
    (the brightest channel, which is enough for white text)."""
    step = bytes_per_pixel
    if step == 1:
        return [list(data[r * width:(r + 1) * width]) for r in range(height)]
    return [[max(data[(r * width + c) * step:(r * width + c) * step + 3]) for c in range(width)]
            for r in range(height)]


def text_rows(font, points, text):
    """White text on black as rendered by ImageMagick: rows of grey levels."""
    out = subprocess.run(["convert", "-background", "black", "-fill", "white", "-font", str(font), "-pointsize",
                          str(points), f"label:{text}", "-colorspace", "gray", "-depth", "8", "pgm:-"],
                         capture_output=True, check=True, timeout=_TIMEOUT).stdout
    _, width, height, _, pixels = out.split(maxsplit=4)
    return grey_rows(pixels, int(width), int(height))


def changed_pixels(first, second, fuzz="10%"):
    """How many pixels of two equally sized images differ by more than `fuzz`."""
    result = subprocess.run(["compare", "-metric", "AE", "-fuzz", fuzz, str(first), str(second), "null:"],
                            capture_output=True, text=True, timeout=_TIMEOUT)
    if result.returncode not in (0, 1):  # 2: the images could not be compared (different sizes)
        raise RuntimeError(f"compare {first} {second}: {result.stderr.strip()}")
    return int(float(result.stderr.split()[0]))


def mean_difference(first, second):
    """Mean absolute error between two images, normalised to 0..1."""
    result = subprocess.run(["compare", "-metric", "MAE", str(first), str(second), "null:"],
                            capture_output=True, text=True, timeout=_TIMEOUT)
    # "1234.5 (0.0188)": the normalised value is in the parentheses.
    return float(result.stderr.split("(")[1].split(")")[0])


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


def xlib():
    """libX11 with the argument types of the calls made here."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XGetImage.restype = ctypes.POINTER(_XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x11


class WindowPixels:
    """Cheap reads of a window's pixels through Xlib (a few milliseconds,
    where a screenshot takes a few hundred). X errors (a window not yet
    viewable) are ignored instead of ending the process."""

    _handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)

    def __init__(self, display_name):
        self.x11 = xlib()
        self._ignore = self._handler_type(lambda display, event: 0)
        self.x11.XSetErrorHandler(self._ignore)
        self.dpy = self.x11.XOpenDisplay(display_name.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display " + display_name)

    def region(self, window, x, y, width, height):
        """Raw 32-bit pixels (B, G, R, X) of a window region, or None."""
        image = self.x11.XGetImage(self.dpy, int(window), x, y, width, height, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return None
        try:
            if image.contents.bits_per_pixel != 32:
                return None
            stride = image.contents.bytes_per_line
            data = bytes(image.contents.data[:stride * height])
            return b"".join(data[r * stride:r * stride + 4 * width] for r in range(height))
        finally:
            self.x11.XFree(image.contents.data)
            self.x11.XFree(image)

    def drawn(self, window, width=1280, height=720):
        """Whether anything but black shows in a grid of small patches."""
        for fx in (0.25, 0.5, 0.75):
            for fy in (0.25, 0.5, 0.75):
                patch = self.region(window, int(width * fx), int(height * fy), 4, 4)
                if patch and any(patch):
                    return True
        return False

    def close(self):
        self.x11.XCloseDisplay(self.dpy)
