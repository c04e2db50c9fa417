#!/usr/bin/env python3
"""Draws the IDE window's icons (24 x 24 RGBA PNG) into this directory.

The icons are committed; run this only to change them.  Each icon is a
few filled shapes on a transparent ground (scripts/pngicon.py).  The
names are the ones the window's form uses under ":/new/prefix1/icons/"
(ide/ide.qrc lists them).
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "scripts"))
from fileicons import (DARK, PAPER, FOLDER, BLUE, RED, GREEN, GREY, ORANGE,  # noqa: E402
                       Icon, page, open_file, delete, properties, save, save_as)
from pngicon import png  # noqa: E402


def play(icon, x0, colour):
    """A right-pointing triangle from column x0, rows 4..19."""
    for d in range(8):
        icon.rect(x0 + d, 4 + d, x0 + d, 19 - d, colour)


def window_icon():
    i = Icon()
    i.rect(2, 2, 21, 21, BLUE)
    i.frame(2, 2, 21, 21, DARK)
    # a tree: a stem with three branches
    i.rect(6, 6, 7, 18, PAPER)
    for y in (6, 11, 16):
        i.rect(8, y, 17, y + 1, PAPER)
    return i


def new():
    i = Icon()
    page(i)
    i.rect(15, 1, 21, 3, ORANGE)
    i.rect(17, 0, 19, 5, ORANGE)
    return i


def copy():
    i = Icon()
    page(i, 2, 2, 14, 17)
    page(i, 9, 6, 21, 21)
    return i


def cut():
    i = Icon()
    i.line(6, 3, 15, 15, DARK)
    i.line(17, 3, 8, 15, DARK)
    i.frame(3, 15, 9, 21, RED)
    i.frame(14, 15, 20, 21, RED)
    return i


def paste():
    i = Icon()
    i.rect(3, 4, 17, 21, FOLDER)
    i.frame(3, 4, 17, 21, DARK)
    i.rect(7, 2, 13, 5, GREY)
    page(i, 10, 9, 21, 22)
    return i


def plus():
    i = Icon()
    i.rect(10, 3, 13, 20, GREEN)
    i.rect(3, 10, 20, 13, GREEN)
    return i


def minus():
    i = Icon()
    i.rect(3, 10, 20, 13, RED)
    return i


def reset():
    i = Icon()
    # "1:1"
    i.rect(4, 5, 6, 18, DARK)
    i.rect(10, 8, 12, 10, DARK)
    i.rect(10, 14, 12, 16, DARK)
    i.rect(16, 5, 18, 18, DARK)
    return i


def run():
    i = Icon()
    play(i, 7, GREEN)
    return i


def trace():
    i = Icon()
    play(i, 3, GREEN)
    play(i, 12, GREEN)
    return i


def step_over():
    i = Icon()
    i.line(3, 14, 10, 5, BLUE)
    i.line(11, 5, 18, 14, BLUE)
    i.rect(15, 12, 20, 14, BLUE)
    i.rect(18, 9, 20, 14, BLUE)
    i.rect(3, 18, 20, 19, DARK)
    return i


def step_into():
    i = Icon()
    i.rect(11, 2, 12, 14, BLUE)
    i.line(6, 9, 11, 14, BLUE)
    i.line(12, 14, 17, 9, BLUE)
    i.rect(3, 18, 20, 19, DARK)
    return i


def step_out():
    i = Icon()
    i.rect(11, 8, 12, 20, BLUE)
    i.line(6, 8, 11, 3, BLUE)
    i.line(12, 3, 17, 8, BLUE)
    i.rect(3, 21, 20, 22, DARK)
    return i


def stop():
    i = Icon()
    i.rect(5, 5, 18, 18, RED)
    i.frame(5, 5, 18, 18, DARK)
    return i


ICONS = {
    "S.png": window_icon,
    "New24.png": new,
    "Open24.png": open_file,
    "Save24.png": save,
    "Save-as24.png": save_as,
    "Copy24.png": copy,
    "Cut24.png": cut,
    "Paste24.png": paste,
    "Delete24.png": delete,
    "Plus24.png": plus,
    "Minus24.png": minus,
    "reset.png": reset,
    "001_59.png": run,
    "001_58.png": trace,
    "001_51.png": step_over,
    "001_21.png": step_into,
    "001_24.png": step_out,
    "001_02.png": stop,
    "Properties24.png": properties,
}

if __name__ == "__main__":
    here = Path(__file__).resolve().parent
    for name, draw in ICONS.items():
        (here / name).write_bytes(png(draw().px))
