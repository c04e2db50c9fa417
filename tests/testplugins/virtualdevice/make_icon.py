#!/usr/bin/env python3
"""Draws the test device's palette image, icon.png (48 x 48 RGBA PNG).

The image is committed; run this only to change it.  scripts/pngicon.py
writes the PNG.
"""
import sys
from pathlib import Path

here = Path(__file__).resolve().parent
sys.path.insert(0, str(here.parents[2] / "scripts"))
from pngicon import Icon as SquareIcon, png  # noqa: E402


class Icon(SquareIcon):
    def __init__(self):
        super().__init__(48)

BODY = (180, 110, 40)
PANEL = (240, 230, 200)
KNOB = (50, 50, 60)
LAMP = (220, 40, 40)


def device():
    i = Icon()
    i.rect(3, 10, 44, 37, BODY)
    i.rect(7, 14, 26, 33, PANEL)
    i.frame(7, 14, 26, 33, KNOB)
    for cx, cy in ((34, 19), (34, 29)):
        for y in range(cy - 3, cy + 4):
            for x in range(cx - 3, cx + 4):
                if (x - cx) ** 2 + (y - cy) ** 2 <= 10:
                    i.dot(x, y, KNOB)
    i.rect(40, 13, 42, 15, LAMP)
    # A square wave on the panel.
    for x in range(9, 25):
        y = 18 if (x - 9) // 4 % 2 == 0 else 28
        i.dot(x, y, KNOB)
        if (x - 9) % 4 == 0 and x > 9:
            i.rect(x, 18, x, 28, KNOB)
    i.frame(3, 10, 44, 37, (60, 40, 20))
    return i


if __name__ == "__main__":
    (here / "icon.png").write_bytes(png(device().px))
