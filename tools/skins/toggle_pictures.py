"""The pictures of the check box, the option button and the image-list holder.

make_skins.py calls write_all(out, Img) with its 24-bit picture class. What is written:
  BITMAP_501.bmp        the check box's glyph strip, 26 x 195: the flat style (Windows 8)
                        in the column at x = 0 and the shaded style (the Office themes) at
                        x = 13, fifteen 13 x 13 cells one under the other (CELL_ROWS).
  BITMAP_502.bmp        the image-list holder's face in the designer, 38 x 39: a raised
                        grey tile with three stacked yellow picture cards, the front one
                        marked with an hourglass.
  CHECKBUTTON_101.png   a 13 x 13 checked glyph of the shaded style, with alpha.
  CHECKBUTTON_102.png   the unchecked one.
  OPTIONBUTTON_101.png  the option button's sprite, 12 x 103 with alpha: eight 12 x 12
                        round cells whose tops are 13 pixels apart (OPTION_CELLS), a fully
                        transparent row between two cells and fully transparent corners.
"""

import os
import struct
import zlib


def hexcolor(s):
    s = s.lstrip("#")
    return (int(s[0:2], 16), int(s[2:4], 16), int(s[4:6], 16))


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(len(a)))


class Rgba:
    """A picture with alpha (straight, not premultiplied), written as PNG."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[(0, 0, 0, 0) for _ in range(w)] for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def png(self):
        raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in self.px)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        head = struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)
        return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


# ---- the check box -----------------------------------------------------------------------

# Top y of each cell and what it shows: (value, look); value 0 unchecked, 1 checked,
# 2 grayed; look normal, hover, pressed, disabled.
CELL_ROWS = [
    (0, 0, "normal"), (13, 0, "hover"), (26, 0, "pressed"),
    (39, 1, "hover"), (52, 1, "normal"), (65, 1, "hover"), (78, 1, "pressed"),
    (91, 0, "hover"), (104, 0, "normal"),
    (117, 2, "normal"), (130, 2, "hover"), (143, 2, "pressed"),
    (156, 0, "disabled"), (169, 1, "disabled"), (182, 2, "disabled"),
]

# The check mark: per column, its first and last row.
CHECK_MARK = {3: (5, 7), 4: (6, 8), 5: (7, 9), 6: (6, 8), 7: (5, 7), 8: (4, 6), 9: (3, 5)}

FLAT = {
    "normal": ("717171", "FFFFFF", "FFFFFF"),
    "hover": ("009AFF", "F0F8FE", "F0F8FE"),
    "pressed": ("007EE2", "D2EDFF", "D2EDFF"),
    "disabled": ("BDBDBD", "E7E7E7", "E7E7E7"),
}

SHADED = {
    "normal": ("8F9092", "FFFFFF", "DCDCDC"),
    "hover": ("2F88A5", "FFFFFF", "C9E7F5"),
    "pressed": ("01618E", "E4F3FB", "9CD3EE"),
    "disabled": ("B3B3B3", "F7F7F7", "E6E6E6"),
}


def check_cell(put, x0, y0, value, look, shaded):
    border, top, bottom = (hexcolor(c) for c in (SHADED if shaded else FLAT)[look])
    for y in range(13):
        for x in range(13):
            if x in (0, 12) or y in (0, 12):
                put(x0 + x, y0 + y, border)
            else:
                put(x0 + x, y0 + y, mix(top, bottom, (y - 1) / 10))
    disabled = look == "disabled"
    if value == 1:
        mark = hexcolor("717171") if disabled else (hexcolor("21466F") if shaded else (0, 0, 0))
        for x, (ya, yb) in CHECK_MARK.items():
            for y in range(ya, yb + 1):
                put(x0 + x, y0 + y, mark)
    elif value == 2:
        for y in range(3, 10):
            for x in range(3, 10):
                if disabled:
                    c = hexcolor("717171") if not shaded else hexcolor("A9B4C0")
                elif shaded:
                    c = mix(hexcolor("7FB8E8"), hexcolor("1C5DA8"), (y - 3) / 6)
                else:
                    c = (0, 0, 0)
                put(x0 + x, y0 + y, c)


def check_strip(Img):
    img = Img(26, 195)
    for top, value, look in CELL_ROWS:
        check_cell(img.set, 0, top, value, look, False)
        check_cell(img.set, 13, top, value, look, True)
    return img


def check_button(value):
    img = Rgba(13, 13)
    check_cell(lambda x, y, c: img.set(x, y, c + (255,)), 0, 0, value, "normal", True)
    return img


# ---- the option button -------------------------------------------------------------------

# Top y of each cell: (selected, look).
OPTION_CELLS = [
    (0, False, "normal"), (13, False, "hover"), (26, False, "pressed"), (39, False, "disabled"),
    (52, True, "normal"), (65, True, "hover"), (78, True, "pressed"), (91, True, "disabled"),
]

RING = {"normal": "8B8C8C", "hover": "51839D", "pressed": "2F5E7C", "disabled": "B4B4B4"}
INSIDE = {
    "normal": ("FFFFFF", "E6E6E6"),
    "hover": ("FFFFFF", "D9EEF9"),
    "pressed": ("E1F1FA", "B5DBF0"),
    "disabled": ("F4F4F4", "EDEDED"),
}
DOT = {"normal": "1898D1", "hover": "1EBEFF", "pressed": "0F5F8D", "disabled": "A0A0A0"}


def coverage(x, y, radius, cx=5.5, cy=5.5, n=4):
    """The part of pixel (x, y) inside the circle, by n x n samples."""
    inside = 0
    for i in range(n):
        for j in range(n):
            sx, sy = x + (i + 0.5) / n, y + (j + 0.5) / n
            if (sx - cx - 0.5) ** 2 + (sy - cy - 0.5) ** 2 <= radius * radius:
                inside += 1
    return inside / (n * n)


def option_cell(img, y0, selected, look):
    ring = hexcolor(RING[look])
    top, bottom = (hexcolor(c) for c in INSIDE[look])
    dot = hexcolor(DOT[look])
    rim = hexcolor("A8A8A8") if look == "disabled" else hexcolor("183347")
    opacity = 0.5 if look == "disabled" else 1.0
    for y in range(12):
        for x in range(12):
            outer = coverage(x, y, 6.0)
            if outer == 0:
                continue
            inner = coverage(x, y, 4.9)
            c = mix(ring, mix(top, bottom, y / 11), inner)
            if selected:
                rim_part = coverage(x, y, 3.2)
                centre = coverage(x, y, 2.3)
                c = mix(c, rim, rim_part)
                c = mix(c, dot, centre)
            alpha = int(round(255 * outer * opacity))
            img.set(x, y0 + y, c + (alpha,))


def option_sprite():
    img = Rgba(12, 103)
    for top, selected, look in OPTION_CELLS:
        option_cell(img, top, selected, look)
    return img


# ---- the image-list holder's face ----------------------------------------------------------

HOURGLASS = [
    "#######",
    "#.....#",
    " #...# ",
    "  #.#  ",
    " #...# ",
    "#..#..#",
    "#######",
]


def image_list_face(Img):
    face = hexcolor("D4D0C8")
    img = Img(38, 39, face)
    light, shadow, dark = (255, 255, 255), hexcolor("808080"), hexcolor("404040")
    img.hline(0, 37, 0, light)
    img.vline(0, 0, 38, light)
    img.hline(0, 37, 38, dark)
    img.vline(37, 0, 38, dark)
    img.hline(1, 36, 37, shadow)
    img.vline(36, 1, 37, shadow)
    card, edge, sky = hexcolor("FFE17A"), hexcolor("8A6D00"), hexcolor("FFF4C8")
    for k, (x, y) in enumerate([(6, 5), (10, 9), (14, 13)]):
        x2, y2 = x + 17, y + 19
        for yy in range(y, y2 + 1):
            img.hline(x, x2, yy, card)
        img.hline(x, x2, y, edge)
        img.hline(x, x2, y2, edge)
        img.vline(x, y, y2, edge)
        img.vline(x2, y, y2, edge)
        if k == 2:
            for yy in range(y + 2, y + 9):
                img.hline(x + 2, x2 - 2, yy, sky)
            for row, line in enumerate(HOURGLASS):
                for col, ch in enumerate(line):
                    if ch == "#":
                        img.set(x + 5 + col, y + 10 + row, (0, 0, 0))
                    elif ch == ".":
                        img.set(x + 5 + col, y + 10 + row, hexcolor("C8A030"))
    return img


def write_all(out, Img):
    files = {
        "BITMAP_501.bmp": check_strip(Img).bmp(),
        "BITMAP_502.bmp": image_list_face(Img).bmp(),
        "CHECKBUTTON_101.png": check_button(1).png(),
        "CHECKBUTTON_102.png": check_button(0).png(),
        "OPTIONBUTTON_101.png": option_sprite().png(),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    return len(files)
