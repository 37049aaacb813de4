"""The small pictures of the property pages' graphical buttons.

make_skins.py calls write_all(out, Img). What is written (16 x 16 icons, 32 bits with alpha
and the matching AND mask, one entry each):
  PPGICON_CROSS.ico    a red cross (remove a button, a column or a tab; clear a picture).
  PPGICON_LEFT.ico     a navy triangle pointing left (move or step to the left).
  PPGICON_RIGHT.ico    the same pointing right.
  PPGICON_FOLDER.ico   an open yellow folder (browse for a picture).
"""

import math
import os
import struct

SIZE = 16
CLEAR = (0, 0, 0, 0)


def blank():
    return [[CLEAR for _ in range(SIZE)] for _ in range(SIZE)]


def ico(px):
    """One 32-bpp entry: BITMAPINFOHEADER, colour rows bottom-up (BGRA), AND mask rows."""
    colour = b""
    for y in range(SIZE - 1, -1, -1):
        for x in range(SIZE):
            r, g, b, a = px[y][x]
            colour += bytes((b, g, r, a))
    mask_row = (SIZE + 31) // 32 * 4
    mask = b""
    for y in range(SIZE - 1, -1, -1):
        row = bytearray(mask_row)
        for x in range(SIZE):
            if px[y][x][3] == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(row)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    image = header + colour + mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 22)
    return directory + image


def cross():
    px = blank()
    for y in range(SIZE):
        for x in range(SIZE):
            cx, cy = x + 0.5, y + 0.5
            if not (2 <= cx <= 14 and 2 <= cy <= 14):
                continue
            d = min(abs(cx - cy), abs(cx + cy - SIZE)) / math.sqrt(2)
            if d <= 1.05:
                px[y][x] = (230, 30, 30, 255)
            elif d <= 1.8:
                px[y][x] = (150, 0, 0, 255)
    return px


def triangle(left):
    px = blank()
    # Tip at x = 4 (left) or 11 (right), base 7 pixels away, rows 3 to 12.
    for y in range(3, 13):
        half = 4.5 - abs(y + 0.5 - 8)  # 0.5 at the top and bottom rows, 4.5 in the middle
        reach = int(round(half * 7 / 4.5))
        for k in range(reach + 1):
            x = (11 - k) if left else (4 + k)
            inside = k < reach and 3 < y < 12
            px[y][x] = (0, 0, 128, 255) if inside else (0, 0, 80, 255)
    return px


def folder():
    px = blank()
    edge = (120, 80, 0, 255)
    back = (230, 190, 60, 255)
    front = (255, 225, 110, 255)
    # The back of the folder with its tab.
    for x in range(1, 7):
        px[3][x] = edge
    for y in range(4, 13):
        px[y][1] = edge
    for x in range(7, 14):
        px[4][x] = edge
    for y in range(5, 8):
        px[y][13] = edge
    for y in range(4, 13):
        for x in range(2, 13):
            if y > 4 or x < 7:
                px[y][x] = back
    # The open front leaning to the right.
    for y in range(7, 14):
        shift = 13 - y
        for x in range(2 + shift // 2, 15 - shift // 3):
            px[y][x] = front
        px[y][1 + shift // 2] = edge
        px[y][15 - shift // 3] = edge
    for x in range(4, 15):
        px[7][x] = edge
    for x in range(1, 15):
        px[13][x] = edge
    return px


def write_all(out, Img=None):
    icons = {"CROSS": cross(), "LEFT": triangle(True), "RIGHT": triangle(False), "FOLDER": folder()}
    for name, px in icons.items():
        with open(os.path.join(out, "PPGICON_%s.ico" % name), "wb") as f:
            f.write(ico(px))
    return len(icons)


if __name__ == "__main__":
    import sys
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    print("wrote %d page icons" % write_all(sys.argv[1] if len(sys.argv) > 1 else
                                           os.path.join(root, "pelisk2012", "resources", "data")))
