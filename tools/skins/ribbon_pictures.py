"""The ribbon's skin: three themes of band, category, launcher and tab pictures, the button
pieces, the fixed pictures and the ribbon's hand cursor.

make_skins.py calls write_all(out, Img) with its 24-bit picture class. What is written
(uncompressed 24-bit bitmaps):
  BITMAP_<600 + 17 t + n>.bmp  picture n (0 to 16) of theme t (0 Office Blue, 1 Office Silver,
                        2 Windows 8): band left, middle, right; launcher, launcher lit;
                        category left, middle, right; the same lit; tab left, middle, right;
                        hovered tab left, middle, right. Sizes per RIBBON_SIZES.
  BITMAP_<660 + 6 t + k>.bmp  button piece k of theme t: hovered left, middle, right, then
                        pressed left, middle, right; 66 pixels high (themes 0 and 1 alike).
  BITMAP_690.bmp ... 695.bmp  launcher under the mouse, launcher pressed (15 x 14), the
                        drop-down arrow and its hover look (5 x 4, magenta transparent), the
                        tab button under the mouse and pressed (22 x 21).
  CURSOR_102.cur        a 32 x 32 two-colour pointing hand with its hot spot at (0, 0).
"""

import os
import struct

# (width, height) of picture n for themes 0, 1, 2.
RIBBON_SIZES = [
    ((7, 142), (7, 142), (7, 142)),
    ((11, 142), (11, 142), (7, 142)),
    ((7, 142), (7, 142), (7, 142)),
    ((15, 14), (15, 14), (15, 14)),
    ((15, 14), (15, 14), (15, 14)),
    ((4, 85), (4, 85), (3, 85)),
    ((5, 85), (1, 85), (3, 85)),
    ((4, 85), (4, 85), (3, 85)),
    ((4, 85), (4, 85), (3, 85)),
    ((4, 85), (1, 85), (3, 85)),
    ((4, 85), (4, 85), (3, 85)),
    ((10, 24), (10, 24), (7, 24)),
    ((18, 24), (18, 24), (9, 24)),
    ((10, 24), (10, 24), (7, 24)),
    ((10, 24), (10, 24), (7, 24)),
    ((37, 24), (37, 24), (10, 24)),
    ((10, 24), (10, 24), (7, 24)),
]

# Per theme: band top and bottom, band outline, category face, lit face, category outline,
# caption strip, tab face, tab outline, hovered tab face.
PALETTE = [
    dict(band_top=(227, 239, 255), band_bottom=(199, 218, 243), outline=(141, 178, 227),
         cat=(214, 230, 250), cat_lit=(232, 242, 255), cat_line=(164, 195, 235),
         strip=(193, 217, 241), tab=(236, 244, 255), tab_line=(141, 178, 227),
         tab_over=(214, 232, 255), button=(255, 232, 166), button_line=(219, 171, 79),
         pressed=(251, 176, 96), pressed_line=(194, 130, 50)),
    dict(band_top=(245, 246, 248), band_bottom=(221, 224, 230), outline=(164, 170, 182),
         cat=(232, 234, 238), cat_lit=(246, 247, 249), cat_line=(190, 194, 204),
         strip=(213, 217, 224), tab=(250, 250, 252), tab_line=(164, 170, 182),
         tab_over=(236, 238, 242), button=(255, 232, 166), button_line=(219, 171, 79),
         pressed=(251, 176, 96), pressed_line=(194, 130, 50)),
    dict(band_top=(255, 255, 255), band_bottom=(255, 255, 255), outline=(212, 212, 212),
         cat=(255, 255, 255), cat_lit=(255, 255, 255), cat_line=(226, 226, 226),
         strip=(255, 255, 255), tab=(255, 255, 255), tab_line=(212, 212, 212),
         tab_over=(243, 243, 243), button=(205, 230, 247), button_line=(146, 192, 224),
         pressed=(146, 192, 224), pressed_line=(96, 150, 200)),
]

MAGENTA = (255, 0, 255)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def vertical(Img, w, h, top, bottom):
    img = Img(w, h)
    for y in range(h):
        img.hline(0, w - 1, y, mix(top, bottom, y / max(1, h - 1)))
    return img


def band(Img, t, n):
    p = PALETTE[t]
    w, h = RIBBON_SIZES[n][t]
    img = vertical(Img, w, h, p["band_top"], p["band_bottom"])
    img.hline(0, w - 1, h - 1, p["outline"])
    if n == 0:
        img.vline(0, 0, h - 1, p["outline"])
    if n == 2:
        img.vline(w - 1, 0, h - 1, p["outline"])
    return img


def launcher(Img, face, line, arrow):
    img = Img(15, 14, face)
    for i in range(15):
        img.set(i, 0, line)
        img.set(i, 13, line)
    for j in range(14):
        img.set(0, j, line)
        img.set(14, j, line)
    # a small corner arrow pointing down-right
    for k in range(4):
        img.hline(5 + k, 9, 9, arrow)
        img.vline(9, 5 + k, 9, arrow)
    img.set(6, 6, arrow)
    img.set(7, 7, arrow)
    img.set(8, 8, arrow)
    return img


def category(Img, t, n):
    p = PALETTE[t]
    lit = n >= 8
    w, h = RIBBON_SIZES[n][t]
    face = p["cat_lit"] if lit else p["cat"]
    img = vertical(Img, w, h, mix(face, (255, 255, 255), 0.5), face)
    # the caption strip along the bottom
    for y in range(h - 18, h):
        img.hline(0, w - 1, y, p["strip"])
    img.hline(0, w - 1, 0, p["cat_line"])
    img.hline(0, w - 1, h - 1, p["cat_line"])
    kind = (n - 5) % 3
    if kind == 0:
        img.vline(0, 0, h - 1, p["cat_line"])
    elif kind == 2:
        img.vline(w - 1, 0, h - 1, p["cat_line"])
    return img


def tab(Img, t, n):
    p = PALETTE[t]
    w, h = RIBBON_SIZES[n][t]
    over = n >= 14
    face = p["tab_over"] if over else p["tab"]
    img = vertical(Img, w, h, (255, 255, 255), face)
    kind = (n - 11) % 3
    img.hline(0, w - 1, 0, p["tab_line"])
    if kind == 0:
        img.vline(0, 0, h - 1, p["tab_line"])
        img.set(0, 0, p["band_top"])
    elif kind == 2:
        img.vline(w - 1, 0, h - 1, p["tab_line"])
        img.set(w - 1, 0, p["band_top"])
    return img


def theme_picture(Img, t, n):
    p = PALETTE[t]
    if n <= 2:
        return band(Img, t, n)
    if n == 3:
        return launcher(Img, p["cat"], p["cat_line"], (90, 90, 90))
    if n == 4:
        return launcher(Img, p["cat_lit"], p["cat_line"], (60, 60, 60))
    if n <= 10:
        return category(Img, t, n)
    return tab(Img, t, n)


def button_piece(Img, t, k):
    p = PALETTE[t]
    pressed = k >= 3
    face = p["pressed"] if pressed else p["button"]
    line = p["pressed_line"] if pressed else p["button_line"]
    w = 49 if k % 3 == 1 else 3
    img = vertical(Img, w, 66, mix(face, (255, 255, 255), 0.6), face)
    img.hline(0, w - 1, 0, line)
    img.hline(0, w - 1, 65, line)
    if k % 3 == 0:
        img.vline(0, 0, 65, line)
    elif k % 3 == 2:
        img.vline(w - 1, 0, 65, line)
    return img


def arrow(Img, colour):
    img = Img(5, 4, MAGENTA)
    img.hline(0, 4, 0, colour)
    img.hline(1, 3, 1, colour)
    img.set(2, 2, colour)
    return img


def tab_button(Img, face, line):
    img = vertical(Img, 22, 21, mix(face, (255, 255, 255), 0.6), face)
    img.hline(0, 21, 0, line)
    img.hline(0, 21, 20, line)
    img.vline(0, 0, 20, line)
    img.vline(21, 0, 20, line)
    return img


def hand_cursor():
    """A 32 x 32 two-colour pointing hand, hot spot (0, 0) at the finger tip's corner."""
    art = [
        "##",
        "#.#",
        "#..#",
        "#...#",
        "#....#",
        "#.....#",
        "#......#",
        "#.......#",
        "#........#",
        "#.........#",
        "#......#####",
        "#...#..#",
        "#..# #..#",
        "#.#  #..#",
        "##    #..#",
        "      #..#",
        "       ##",
    ]
    xor_rows, and_rows = [], []
    for y in range(31, -1, -1):
        line = art[y] if y < len(art) else ""
        xb = bytearray(4)
        ab = bytearray(b"\xff" * 4)
        for x in range(32):
            ch = line[x] if x < len(line) else " "
            if ch in "#.":
                if ch == ".":
                    xb[x // 8] |= 0x80 >> (x % 8)
                ab[x // 8] &= ~(0x80 >> (x % 8)) & 0xFF
        xor_rows.append(bytes(xb))
        and_rows.append(bytes(ab))
    info = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 1, 0, 0, 0, 0, 2, 0)
    pal = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    return struct.pack("<HH", 0, 0) + info + pal + b"".join(xor_rows) + b"".join(and_rows)


def write_all(out, Img):
    n_written = 0

    def put(n, img):
        nonlocal n_written
        with open(os.path.join(out, "BITMAP_%d.bmp" % n), "wb") as f:
            f.write(img.bmp())
        n_written += 1

    for t in range(3):
        for n in range(17):
            img = theme_picture(Img, t, n)
            assert (img.w, img.h) == RIBBON_SIZES[n][t], (t, n)
            put(600 + 17 * t + n, img)
        for k in range(6):
            put(660 + 6 * t + k, button_piece(Img, 0 if t == 1 else t, k))
    put(690, launcher(Img, (255, 232, 166), (219, 171, 79), (60, 60, 60)))
    put(691, launcher(Img, (251, 176, 96), (194, 130, 50), (40, 40, 40)))
    put(692, arrow(Img, (80, 80, 80)))
    put(693, arrow(Img, (30, 30, 30)))
    put(694, tab_button(Img, (255, 232, 166), (219, 171, 79)))
    put(695, tab_button(Img, (251, 176, 96), (194, 130, 50)))
    with open(os.path.join(out, "CURSOR_102.cur"), "wb") as f:
        f.write(hand_cursor())
    return n_written + 1
