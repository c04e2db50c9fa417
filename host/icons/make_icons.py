#!/usr/bin/env python3
"""Draws the host's button icons (24 x 24 RGBA PNG) into this directory.

The icons are committed; run this only to change them.  Each icon is
a few filled shapes on a transparent ground (scripts/pngicon.py).
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "scripts"))
from fileicons import Icon, page, open_file, delete, properties, save, save_as  # noqa: E402
from pngicon import png  # noqa: E402


def new():
    i = Icon()
    page(i)
    return i


ICONS = {
    "open_file-icon.png": open_file,
    "delete2.png": delete,
    "Properties24.png": properties,
    "new24.png": new,
    "save-icon.png": save,
    "saveas-icon.png": save_as,
}

if __name__ == "__main__":
    here = Path(__file__).resolve().parent
    for name, draw in ICONS.items():
        (here / name).write_bytes(png(draw().px))
