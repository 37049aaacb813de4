#!/usr/bin/env python3
"""Draws the pictures of the entry screens' small buttons and writes the forms' side files.

Run it again after changing a picture here; the side files it writes are kept in the
repository beside the form files (the build does not need Python).

  tools/fintaro/make_entries_pictures.py [forms folder]

The buttons without a caption (previous and next entry, register and pick beside the combo
boxes, add, remove and paid of the instalment grid) would be blank squares without them.
Every picture is 16 x 16, an uncompressed 24-bit bitmap on silver (192, 192, 192), the
buttons' mask colour, so only the sign shows on the button's own face. The same entries in
every side file:
  0 previous (a blue triangle pointing left)   1 next (pointing right)
  2 register (a green plus)                     3 pick (a blue magnifying glass)
  4 add a row (a green plus on a sheet)         5 remove the row (a red minus)
  6 paid or open (a green tick)
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_pictures import bmp24, side_file  # noqa: E402

SILVER = (192, 192, 192)
BLUE, DARK_BLUE = (49, 95, 183), (31, 50, 156)
GREEN, DARK_GREEN = (40, 150, 60), (20, 100, 35)
RED, DARK_RED = (200, 40, 40), (128, 0, 0)
PAPER, EDGE = (255, 255, 255), (110, 120, 140)


def previous(x, y):
    # A triangle with its point at the left, a darker rim.
    if 4 <= x <= 11 and abs(y - 7.5) <= (x - 3.5) * 0.8:
        rim = abs(y - 7.5) > (x - 3.5) * 0.8 - 1.2 or x == 11
        return DARK_BLUE if rim else BLUE
    return SILVER


def following(x, y):
    return previous(15 - x, y)


def plus(x, y, colour=GREEN, rim=DARK_GREEN, cx=7.5, cy=7.5, arm=5.5, half=1.5):
    inside = (abs(x - cx) <= half and abs(y - cy) <= arm) or (abs(y - cy) <= half and abs(x - cx) <= arm)
    if not inside:
        return None
    core = (abs(x - cx) <= half - 1 and abs(y - cy) <= arm - 1) or (abs(y - cy) <= half - 1 and abs(x - cx) <= arm - 1)
    return colour if core else rim


def register(x, y):
    return plus(x, y) or SILVER


def magnifier(x, y):
    d = math.hypot(x - 6, y - 6)
    if d <= 3.2:
        return (220, 235, 250)
    if d <= 5.0:
        return DARK_BLUE
    if x >= 9 and y >= 9 and abs((x - 9) - (y - 9)) <= 1 and x <= 14 and y <= 14:
        return (90, 90, 90)
    return SILVER


def add_row(x, y):
    sign = plus(x, y, cx=10.5, cy=10.5, arm=4.5, half=1.5)
    if sign:
        return sign
    if 1 <= x <= 10 and 1 <= y <= 12:
        if x in (1, 10) or y in (1, 12):
            return EDGE
        return (180, 190, 210) if y in (4, 6, 8) and 3 <= x <= 8 else PAPER
    return SILVER


def remove_row(x, y):
    if 2 <= x <= 13 and 6 <= y <= 9:
        return RED if 3 <= x <= 12 and 7 <= y <= 8 else DARK_RED
    return SILVER


def tick(x, y):
    # Two strokes: down from (2, 8) to (6, 12), up from there to (13, 3).
    def near(ax, ay, bx, by):
        t = max(0.0, min(1.0, ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / ((bx - ax) ** 2 + (by - ay) ** 2)))
        return math.hypot(x - (ax + t * (bx - ax)), y - (ay + t * (by - ay)))
    d = min(near(2, 8, 6, 12), near(6, 12, 13, 3))
    if d <= 1.0:
        return GREEN
    if d <= 1.8:
        return DARK_GREEN
    return SILVER


PICTURES = [previous, following, register, magnifier, add_row, remove_row, tick]
FORMS = ["FLanDespesasS", "FLanReceitasS", "FLanDespesas", "FLanReceitas", "FLanTransferencias",
         "FFiltroDespesas", "FFiltroReceitas", "FFiltroTransferencias", "FLanDemonstrativoFinanceiro"]


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "fintaro", "forms")
    data = side_file([bmp24(16, 16, p) for p in PICTURES])
    for name in FORMS:
        with open(os.path.join(folder, name + ".formx"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
