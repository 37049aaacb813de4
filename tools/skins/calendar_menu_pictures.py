#!/usr/bin/env python3
"""Draws the month calendar's and the menu bar's pictures into pelisk2012/resources/data/.

Run it again after changing a picture here; the files it writes are kept in the repository
and compiled into the library as they are (the build does not need Python).

  tools/skins/calendar_menu_pictures.py [output folder]

What it makes (uncompressed 24-bit bottom-up bitmaps unless said otherwise):
  BITMAP_CALHEAD0.bmp ... CALHEAD2.bmp
      the calendar's header strips, 217 x 28, vertical gradients: 0 Windows 8 (almost white
      with a light blue tint), 1 Office Blue (light blue), 2 Office Silver (light grey).
  CALENDAR_101.png, CALENDAR_102.png
      the month buttons' arrows, 16 x 16 RGBA PNG: a blue chevron pointing left (101) or
      right (102) over a short underline, the rest transparent.
  BITMAP_MENUSTRIP0.bmp ... MENUSTRIP2.bmp
      the menu bar's strips, 1 x 23, one per theme (0 Office Blue, 1 Office Silver, 2
      Windows 8), top row first as listed below.
  BITMAP_MENUGRIP0.bmp ... MENUGRIP2.bmp
      the menu bar's grippers, 3 x 11: three 2 x 2 dots with their highlight pixels.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_skins import Img, mix  # noqa: E402
from msgbox_resources import png  # noqa: E402

# ---- calendar -------------------------------------------------------------------------------

HEADER_W, HEADER_H = 217, 28
# (top, bottom) of each header gradient.
HEADERS = [
    ((250, 252, 255), (228, 238, 250)),  # Windows 8
    ((227, 239, 255), (187, 213, 244)),  # Office Blue
    ((246, 246, 247), (214, 216, 221)),  # Office Silver
]


def header(top, bottom):
    img = Img(HEADER_W, HEADER_H)
    for y in range(HEADER_H):
        c = mix(top, bottom, y / (HEADER_H - 1))
        img.hline(0, HEADER_W - 1, y, c)
    return img


ARROW_BLUE = (49, 95, 183)


def arrow(pointing_left):
    """16 x 16 RGBA rows: a chevron 4 pixels wide, 7 high, two pixels thick, over a 6-pixel
    underline two rows below it."""
    px = [[(0, 0, 0, 0)] * 16 for _ in range(16)]

    def put(x, y, a=255):
        if pointing_left:
            x = 15 - x
        px[y][x] = ARROW_BLUE + (a,)

    # The chevron pointing right, drawn from its tip at column 9, rows 3 to 9.
    for i in range(4):
        for y in (6 - i, 6 + i):
            put(9 - i, y)
            put(8 - i, y)
    # Soften the outer edge a little.
    for i in range(4):
        for y in (6 - i, 6 + i):
            if px[y][(15 - (10 - i)) if pointing_left else (10 - i)][3] == 0:
                put(10 - i, y, 80)
    for x in range(5, 11):
        put(x, 12)
    return [sum((list(p) for p in row), []) for row in px]


# ---- menu bar -------------------------------------------------------------------------------

STRIPS = [
    [(227, 235, 246), (225, 235, 248), (221, 234, 251), (218, 233, 253), (213, 229, 250), (215, 230, 249),
     (215, 230, 249), (217, 231, 249), (202, 222, 247), (204, 223, 248), (205, 224, 248), (205, 224, 248),
     (207, 225, 248), (209, 226, 249), (211, 228, 249), (213, 229, 250), (213, 229, 250), (215, 230, 250),
     (217, 232, 251), (219, 233, 251), (219, 233, 251), (221, 234, 252), (223, 236, 252)],
    [(231, 232, 235), (228, 229, 232), (223, 225, 228), (218, 220, 223), (212, 214, 218), (207, 209, 213),
     (207, 209, 213), (202, 205, 209), (186, 193, 202), (186, 194, 203), (188, 196, 204), (188, 196, 204),
     (191, 198, 206), (195, 201, 209), (199, 204, 211), (203, 208, 214), (203, 208, 214), (207, 211, 217),
     (211, 215, 220), (215, 218, 223), (215, 218, 223), (218, 221, 225), (221, 224, 228)],
    [(236, 245, 254)] * 16 + [(236, 245, 252)] * 2 + [(236, 245, 254)] * 4 + [(181, 190, 199)],
]

GRIP_DARK = [(140, 172, 213), (105, 112, 145), (105, 112, 145)]
GRIP_BACK = [(215, 230, 249), (207, 209, 213), (236, 245, 254)]
GRIP_LIGHT = (227, 238, 251)


def strip(rows):
    img = Img(1, len(rows))
    for y, c in enumerate(rows):
        img.set(0, y, c)
    return img


def gripper(theme):
    img = Img(3, 11, GRIP_BACK[theme])
    for top in (0, 4, 8):
        for y in (top, top + 1):
            img.hline(0, 1, y, GRIP_DARK[theme])
        img.set(2, top + 1, GRIP_LIGHT)
        img.hline(1, 2, top + 2, GRIP_LIGHT)
    return img


def write_all(out):
    n = 0
    for t, (top, bottom) in enumerate(HEADERS):
        with open(os.path.join(out, "BITMAP_CALHEAD%d.bmp" % t), "wb") as f:
            f.write(header(top, bottom).bmp())
        n += 1
    for rid, left in ((101, True), (102, False)):
        with open(os.path.join(out, "CALENDAR_%d.png" % rid), "wb") as f:
            f.write(png(16, 16, arrow(left)))
        n += 1
    for t in range(3):
        with open(os.path.join(out, "BITMAP_MENUSTRIP%d.bmp" % t), "wb") as f:
            f.write(strip(STRIPS[t]).bmp())
        with open(os.path.join(out, "BITMAP_MENUGRIP%d.bmp" % t), "wb") as f:
            f.write(gripper(t).bmp())
        n += 2
    return n


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "pelisk2012", "resources", "data")
    os.makedirs(out, exist_ok=True)
    print("wrote %d calendar and menu bar pictures to %s" % (write_all(out), out))


if __name__ == "__main__":
    main()
