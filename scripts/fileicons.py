"""The 24 x 24 icons of file commands that the host's and the IDE's
windows share (open, save, save as, delete, properties), their palette
and pieces (a page, a floppy), drawn with scripts/pngicon.py.
"""
from pngicon import Icon as SquareIcon

N = 24


class Icon(SquareIcon):
    def __init__(self):
        super().__init__(N)


DARK = (60, 60, 70)
PAPER = (250, 250, 245)
FOLDER = (230, 180, 60)
BLUE = (50, 90, 170)
RED = (200, 40, 40)
GREEN = (40, 150, 60)
GREY = (150, 150, 160)
ORANGE = (240, 130, 20)


def page(icon, x0=5, y0=2, x1=18, y1=21):
    icon.rect(x0, y0, x1, y1, PAPER)
    icon.frame(x0, y0, x1, y1, DARK)
    for y in range(y0 + 5, y1 - 3, 3):
        icon.rect(x0 + 3, y, x1 - 3, y, GREY)


def floppy(icon):
    icon.rect(3, 3, 20, 20, BLUE)
    icon.frame(3, 3, 20, 20, DARK)
    icon.rect(7, 4, 16, 9, PAPER)
    icon.rect(6, 13, 17, 19, (220, 220, 220))


def open_file():
    i = Icon()
    i.rect(2, 6, 21, 19, FOLDER)
    i.rect(2, 4, 9, 6, FOLDER)
    i.frame(2, 6, 21, 19, DARK)
    i.rect(12, 9, 13, 16, DARK)
    i.line(9, 12, 12, 9, DARK)
    i.line(13, 9, 16, 12, DARK)
    return i


def delete():
    i = Icon()
    i.line(4, 4, 18, 18, RED, 3)
    i.line(18, 4, 4, 18, RED, 3)
    return i


def properties():
    i = Icon()
    i.rect(3, 3, 20, 20, PAPER)
    i.frame(3, 3, 20, 20, DARK)
    for y in (7, 11, 15):
        i.rect(6, y, 8, y + 1, BLUE)
        i.rect(10, y, 17, y + 1, GREY)
    return i


def save():
    i = Icon()
    floppy(i)
    return i


def save_as():
    i = Icon()
    floppy(i)
    i.line(12, 20, 21, 11, ORANGE, 2)
    return i
