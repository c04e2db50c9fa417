#!/usr/bin/env python3
"""Draws the generator's palette image, icon.png (48 x 48 RGBA PNG).

The image is committed; run this only to change it: a screen with a grid
and one period of a sine wave (scripts/pngicon.py writes the PNG).
"""
import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "scripts"))
from pngicon import Icon as SquareIcon, png  # noqa: E402

N = 48


class Icon(SquareIcon):
    def __init__(self):
        super().__init__(N)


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
