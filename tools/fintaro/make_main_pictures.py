#!/usr/bin/env python3
"""Draws the pictures of Fintaro's main window and writes its side file.

Run it again after changing a picture here; the side file is kept in the repository beside
the form file (the build does not need Python).

  tools/fintaro/make_main_pictures.py [forms folder]

What it makes (TPrincipal.formx):
  entries 0-14   32 x 32 PNG icons with alpha of the ribbon's buttons (img(0)-img(14)): a
                 rounded tile in the button's colour with a white sign drawn on it.
  entries 15-17  the balance buttons' pictures as 24-bit bitmaps: a printer (32 x 32), a
                 bar chart (32 x 32) and a statement sheet (24 x 20), on white.
  entry 18       the program's icon, an ICO file of 16 x 16 and 32 x 32 32-bit entries with
                 alpha and AND masks: a blue rounded tile with three rising white bars and a
                 gold coin. It is the window's `Icon` (and its frame's title-bar icon), which
                 the tray shows when the window goes to the notification area.
  entry 19       imgTab's image list (the record the image-list holder stores: key "Aba",
                 two 16 x 16 images in a PNG strip): 1 a help sign, 2 the about sign (a blue
                 disc with a white "i"), the icon of the ribbon's tab button.
"""

import math
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_pictures import bmp24, side_file  # noqa: E402


def png(w, h, pixel):
    """An 8-bit RGBA PNG; pixel(x, y) gives (r, g, b, a)."""
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        for x in range(w):
            raw += bytes(pixel(x, y))

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def inside_tile(x, y, size=32, radius=6, margin=1):
    """Coverage (0-1) of a rounded square, with a one-pixel soft edge."""
    lo, hi = margin + radius, size - 1 - margin - radius
    cx = min(max(x + 0.5, lo), hi + 1)
    cy = min(max(y + 0.5, lo), hi + 1)
    d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
    return max(0.0, min(1.0, radius + 0.5 - d))


# The signs, as predicates on the tile's pixels.
def person(x, y):
    return math.hypot(x - 15.5, y - 11) < 5 or (y > 18 and y < 27 and abs(x - 15.5) < 9 - (27 - y) * 0.3)


def coins(x, y):
    return any(abs(y - cy) < 2.2 and abs(x - 15.5) < 9 for cy in (10, 15, 20, 25))


def people(x, y):
    return person(x - 5, y + 1) or person(x + 5, y - 1)


def tag(x, y):
    return 7 < x < 25 and 9 < y < 23 and (x - 7) + abs(y - 16) < 19 and math.hypot(x - 11, y - 16) > 2


def arrow_up(x, y):
    return (abs(x - 15.5) < 3 and 12 < y < 26) or (y >= 6 and y <= 14 and abs(x - 15.5) < (y - 6) * 1.1)


def arrow_down(x, y):
    return arrow_up(x, 31 - y)


def arrows_both(x, y):
    return (abs(y - 11) < 2 and 6 < x < 22) or (x >= 20 and x < 27 and abs(y - 11) < 27 - x) or \
           (abs(y - 21) < 2 and 10 < x < 26) or (x <= 12 and x > 5 and abs(y - 21) < x - 5)


def sheet(x, y):
    if not (8 < x < 24 and 5 < y < 27):
        return False
    return not (11 < x < 21 and y in (10, 11, 15, 16, 20, 21))


def gear(x, y):
    a = math.atan2(y - 15.5, x - 15.5)
    r = math.hypot(x - 15.5, y - 15.5)
    outer = 10 if math.cos(a * 8) > 0 else 8
    return 4 < r < outer


def report(x, y):
    return sheet(x, y) or (18 < x < 27 and 18 < y < 27 and math.hypot(x - 22.5, y - 22.5) < 4.5)


def folder(x, y):
    return (7 < x < 25 and 11 < y < 25) or (7 < x < 15 and 8 < y <= 11)


def bars(x, y):
    return any(x0 <= x < x0 + 4 and y >= top for x0, top in ((7, 16), (14, 9), (21, 13))) and y < 25


def switch_user(x, y):
    return person(x + 2, y) or (abs(y - 24) < 1.6 and 19 < x < 28)


def door(x, y):
    frame = 9 < x < 22 and 5 < y < 27 and not (11 < x < 20 and 7 < y < 27)
    return frame or (abs(y - 16) < 1.6 and 16 < x < 28) or (x >= 24 and x < 29 and abs(y - 16) < x - 23)


def star(x, y):
    a = math.atan2(y - 15.5, x - 15.5)
    r = math.hypot(x - 15.5, y - 15.5)
    return r < 5 + 4 * (math.cos(a * 5) + 1) / 2


ICONS = [  # button, tile colour, sign
    ((41, 98, 171), person),        # 0 users
    ((22, 140, 96), coins),         # 1 accounts
    ((160, 96, 40), people),        # 2 contacts
    ((140, 70, 160), tag),          # 3 categories
    ((31, 120, 60), arrow_up),      # 4 income
    ((170, 40, 40), arrow_down),    # 5 expenses
    ((40, 120, 160), arrows_both),  # 6 transfers
    ((60, 80, 130), sheet),         # 7 statement
    ((90, 90, 100), gear),          # 8 settings
    ((110, 110, 60), report),       # 9 report settings
    ((180, 130, 30), folder),       # 10 list reports
    ((50, 100, 170), bars),         # 11 statement reports
    ((80, 80, 160), switch_user),   # 12 log-off
    ((150, 50, 50), door),          # 13 exit
    ((120, 120, 120), star),        # 14 (no button: hidden)
]


def icon(colour, sign):
    def pixel(x, y):
        cover = inside_tile(x, y)
        if cover <= 0:
            return (0, 0, 0, 0)
        r, g, b = colour
        shade = 1.15 - 0.3 * y / 31  # lighter at the top
        r, g, b = (min(255, int(c * shade)) for c in (r, g, b))
        if sign(x, y):
            r, g, b = 255, 255, 255
        return (r, g, b, int(255 * cover))

    return png(32, 32, pixel)


def printer(x, y):
    if 8 <= x < 24 and 3 <= y < 11:
        return (255, 255, 255) if 9 <= x < 23 and 4 <= y < 11 else (90, 90, 90)
    if 3 <= x < 29 and 11 <= y < 24:
        return (200, 60, 60) if 23 <= x < 26 and 14 <= y < 16 else (110, 120, 140)
    if 8 <= x < 24 and 20 <= y < 30:
        return (90, 90, 90) if x in (8, 23) or y == 29 else (255, 255, 255)
    return (255, 255, 255)


def chart(x, y):
    for x0, top, colour in ((5, 14, (31, 50, 156)), (11, 20, (128, 0, 0)), (18, 7, (31, 50, 156)), (24, 16, (128, 0, 0))):
        if x0 <= x < x0 + 5 and top <= y < 28:
            return colour
    if y == 28 and 3 <= x < 30:
        return (60, 60, 60)
    return (255, 255, 255)


def statement(x, y):
    if 3 <= x < 21 and 1 <= y < 19:
        if x in (3, 20) or y in (1, 18):
            return (80, 90, 110)
        if 6 <= x < 18 and y in (5, 8, 11, 14):
            return (31, 50, 156) if y != 14 else (128, 0, 0)
        return (255, 255, 255)
    return (255, 255, 255)


def program_icon(size):
    """The program's icon at `size` pixels: (r, g, b, a) rows, top-down."""
    k = size / 32.0
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            # Sample at the 32-pixel design's coordinates, four samples a pixel for soft edges.
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in (0.25, 0.75):
                for sx in (0.25, 0.75):
                    u, v = (x + sx) / k, (y + sy) / k
                    lo, hi = 1 + 6, 31 - 6
                    cx, cy = min(max(u, lo), hi), min(max(v, lo), hi)
                    if math.hypot(u - cx, v - cy) > 6:
                        continue
                    shade = 1.25 - 0.45 * v / 32
                    col = tuple(min(255, int(c * shade)) for c in (31, 50, 156))
                    if any(x0 <= u < x0 + 4.5 and top <= v < 26 for x0, top in ((6, 17), (12, 12), (18, 7))):
                        col = (255, 255, 255)
                    d = math.hypot(u - 24.5, v - 22.5)
                    if d < 5.5:
                        col = (236, 178, 40) if d < 4.2 else (170, 120, 20)
                        if abs(u - 24.5) < 0.9 and abs(v - 22.5) < 2.6:
                            col = (170, 120, 20)
                    for i in range(3):
                        acc[i] += col[i]
                    acc[3] += 1
            n = acc[3]
            row.append((0, 0, 0, 0) if n == 0 else (int(acc[0] / n), int(acc[1] / n), int(acc[2] / n), int(255 * n / 4)))
        rows.append(row)
    return rows


def ico(sizes, draw):
    """An ICO file of 32-bit DIB entries (bottom-up colour rows with alpha, then the AND mask)."""
    images = []
    for size in sizes:
        px = draw(size)
        colour = bytearray()
        for row in reversed(px):
            for r, g, b, a in row:
                colour += bytes((b, g, r, a))
        mask_row = ((size + 31) // 32) * 4
        mask = bytearray()
        for row in reversed(px):
            bits = bytearray(mask_row)
            for x, (_, _, _, a) in enumerate(row):
                if a == 0:
                    bits[x // 8] |= 0x80 >> (x % 8)
            mask += bits
        header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
        images.append(header + bytes(colour) + bytes(mask))
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, img in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    for img in images:
        out += img
    return bytes(out)


def tab_sign(kind):
    """A 16 x 16 blue disc with a white sign: "?" (help) or "i" (about); (r, g, b, a) by (x, y)."""
    def pixel(x, y):
        acc = [0.0, 0.0, 0.0, 0.0]
        for sy in (0.25, 0.75):
            for sx in (0.25, 0.75):
                u, v = x + sx, y + sy
                if math.hypot(u - 8, v - 8) > 7.5:
                    continue
                shade = 1.2 - 0.4 * v / 16
                col = tuple(min(255, int(c * shade)) for c in (41, 98, 171))
                if kind == "i":
                    sign = math.hypot(u - 8, v - 4.5) < 1.4 or (6.9 < u < 9.1 and 6.5 < v < 12.5)
                else:
                    r = math.hypot(u - 8, v - 6)
                    hook = 1.8 < r < 3.6 and (v < 6 or u > 8)
                    sign = hook or (6.9 < u < 9.1 and 7.5 < v < 10) or math.hypot(u - 8, v - 12) < 1.3
                if sign:
                    col = (255, 255, 255)
                for i in range(3):
                    acc[i] += col[i]
                acc[3] += 1
        n = acc[3]
        return (0, 0, 0, 0) if n == 0 else (int(acc[0] / n), int(acc[1] / n), int(acc[2] / n), int(255 * n / 4))
    return pixel


def image_list_record(key, size, images):
    """The image-list holder's record of one list: images (pixel functions) in one PNG strip."""
    strip = png(size * len(images), size, lambda x, y: images[x // size](x % size, y))
    k = key.encode("utf-16-le")
    h = 20 + len(k)
    body = struct.pack("<IIII", len(images), 0, size, size) + struct.pack("<I", 0) * len(images)
    t = h + len(body)
    a = t + 1
    header = b"TQNR" + struct.pack("<IIII", 2, a, a + 3, len(k)) + k
    trailer = struct.pack("<IHB", 3, 0, 0)
    return header + body + trailer + strip


def main():
    folder_path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "fintaro", "forms")
    entries = [icon(c, s) for c, s in ICONS]
    entries += [bmp24(32, 32, printer), bmp24(32, 32, chart), bmp24(24, 20, statement)]
    entries += [ico((16, 32), program_icon)]
    entries += [image_list_record("Aba", 16, [tab_sign("?"), tab_sign("i")])]
    with open(os.path.join(folder_path, "TPrincipal.formx"), "wb") as f:
        f.write(side_file(entries))


if __name__ == "__main__":
    main()
