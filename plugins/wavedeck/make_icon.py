#!/usr/bin/env python3
"""Draws the generator's palette image, icon.png (48 x 48 RGBA PNG).

The image is committed; run this only to change it.  Plain Python: a
screen with a grid and one period of a sine wave.  png() and Icon are also
used by the test device's make_icon.py (tests/plugins/virtualdevice).
"""
import math
import struct
import zlib
from pathlib import Path

N = 48


def png(pixels):
    """The PNG bytes of rows of (r, g, b, a) pixels."""
    height, width = len(pixels), len(pixels[0])
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


class Icon:
    def __init__(self, size=N):
        self.size = size
        self.px = [[(0, 0, 0, 0)] * size for _ in range(size)]

    def dot(self, x, y, colour):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.px[y][x] = colour + (255,)

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.dot(x, y, colour)

    def frame(self, x0, y0, x1, y1, colour):
        self.rect(x0, y0, x1, y0, colour)
        self.rect(x0, y1, x1, y1, colour)
        self.rect(x0, y0, x0, y1, colour)
        self.rect(x1, y0, x1, y1, colour)


CASE = (70, 75, 85)
SCREEN = (20, 40, 30)
GRID = (40, 80, 60)
TRACE = (90, 240, 120)


def generator():
    i = Icon()
    i.rect(2, 6, 45, 41, CASE)
    i.rect(5, 9, 42, 38, SCREEN)
    for x in range(5, 43, 6):
        i.rect(x, 9, x, 38, GRID)
    for y in (16, 23, 31):
        i.rect(5, y, 42, y, GRID)
    # One period across the screen, two pixels thick, joined column to column.
    last = None
    for x in range(6, 42):
        y = round(23 - 11 * math.sin(2 * math.pi * (x - 6) / 36))
        lo, hi = (y, y) if last is None else (min(y, last), max(y, last))
        i.rect(x, lo, x + 1, hi + 1, TRACE)
        last = y
    i.frame(2, 6, 45, 41, (30, 30, 35))
    return i


if __name__ == "__main__":
    (Path(__file__).resolve().parent / "icon.png").write_bytes(png(generator().px))
