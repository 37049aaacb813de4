#!/usr/bin/env python3
"""Draws the library's skin pictures and writes them to pelisk2012/resources/data/.

Run it again after changing a picture here; the files it writes are kept in the repository
and compiled into the library as they are (the build does not need Python).

  tools/skins/make_skins.py [output folder]

What it makes:
  BITMAP_<n>.bmp  the 90 pictures of the form frame: for each theme (base 100 Office Blue,
                  200 Office Silver, 300 Windows 8) the title bar's left end, the three
                  border tiles and 22 pictures of the caption-button strip, active and
                  inactive. Uncompressed 24-bit bottom-up bitmaps.
  CURSOR_101.cur  the hand cursor of the push button: 32 x 32, 16 colours, hot spot (12, 1),
                  as a cursor resource (hot spot words, then the icon image).
  BITMAP_SCR*.bmp the twelve named strips of the skinned scroll bar (track, thumb, grip,
                  button face and arrow glyphs, for the vertical and the horizontal bar), each
                  a row or column of state frames. Uncompressed 24-bit; magenta is the
                  transparent colour of the glyph and grip strips.
  BITMAP_COMBOARROW.bmp, BITMAP_COMBOARROWDISABLED.bmp
                  the combo box's 7 x 6 arrow glyphs (enabled, disabled): 32-bit with alpha,
                  the chevron opaque and the rest transparent.
  and the pictures of the check box, the option button and the image-list holder
  (toggle_pictures.py lists them), the ribbon's skin (ribbon_pictures.py lists it) and the
  tray icon control's designer face (systray_pictures.py).
"""

import os
import struct
import sys


def hexcolor(s):
    s = s.lstrip("#")
    return (int(s[0:2], 16), int(s[2:4], 16), int(s[4:6], 16))


class Img:
    def __init__(self, w, h, fill=(0, 0, 0)):
        self.w, self.h = w, h
        self.px = [[fill for _ in range(w)] for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def get(self, x, y):
        return self.px[y][x]

    def hline(self, x1, x2, y, c):
        for x in range(x1, x2 + 1):
            self.set(x, y, c)

    def vline(self, x, y1, y2, c):
        for y in range(y1, y2 + 1):
            self.set(x, y, c)

    def bmp(self):
        stride = (self.w * 3 + 3) & ~3
        rows = b""
        for y in range(self.h - 1, -1, -1):
            row = b"".join(bytes((b, g, r)) for (r, g, b) in self.px[y])
            rows += row + b"\0" * (stride - self.w * 3)
        info = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, 24, 0, len(rows), 3780, 3780, 0, 0)
        head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(rows), 0, 0, 14 + len(info))
        return head + info + rows


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


# Title-bar background per row (row 0 is the frame line), columns of the left-end table.
LEFT_END = {
    110: "97A5B7 E3E7EC E2E7EC E0E6EE DFE6EF DDE4ED DEE4ED DEE5ED D8E1EC D8E1EC D9E1EC D9E2EC DAE2EC DBE3ED DCE3ED DDE4ED DEE4ED DEE5EE DFE6EE DFE6EE E0E6EE E1E7EE E2E8EE E3E8EF E3E8EF E3E8EF DFEBEF CCDAEC",
    111: "3B5A82 E4EBF6 E1EBF8 DDEAFB DAE9FD D5E5FA D7E6F9 D9E7F9 CADEF7 CADEF7 CCDFF8 CDE0F8 CFE1F8 D1E2F9 D3E4F9 D5E5FA D7E6FA D9E8FB DBE9FB DBE9FB DDEAFC DFECFC E1EDFC E3EEFD E3EEFD E4EFFD DBF4FE B0CFF7",
    210: "CCCCCC F3F4F5 F2F2F4 EFF0F2 EDEEEF EAEBED E7E8EA E7E8EA E5E6E8 DDE0E5 DDE1E5 DEE2E6 DEE2E6 DFE3E7 E1E4E8 E3E6E9 E5E8EB E5E8EB E7E9EC E9EBEE EBEDEF EBEDEF EDEEF0 EEF0F2 F0F1F3 F2F4F6 F2F4F6 B6B5B5",
    211: "989898 E7E8EB E4E5E8 DFE1E4 DADCDF D4D6DA CFD1D5 CFD1D5 CACDD1 BAC1CA BAC2CB BCC4CC BCC4CC BFC6CE C3C9D1 C7CCD3 CBD0D6 CBD0D6 CFD3D9 D3D7DC D7DADF D7DADF DADDE1 DDE0E4 E1E3E7 E5E8ED E5E8ED ACAFB7",
    310: "798288 D5E1E8 " + "D1DDE6 " * 25 + "CAD6DE",
    311: "354A59 8BB8D7 " + "3F95CF " * 25 + "8BB8D7",
}

BORDERS = {
    120: "B4B9C0 E6E5E5 B0CBEF", 121: "3B5A82 B1C6E1 B0CBEF",
    130: "B0CBEF B0CBEF B4B9C0", 131: "B0CBEF B0CBEF 3B5A82",
    140: "B0CBEF C2D9F7 B4B9C0", 141: "B0CBEF C2D9F7 3B5A82",
    220: "B4B9C0 F0F0F0 E0F4F4", 221: "727880 DEDDDE BBBABA",
    230: "C7C9CE C7C9CE B4B9C0", 231: "C7C9CE C7C9CE 727880",
    240: "E0F4F4 F0F0F0 B4B9C0", 241: "BBBABA DEDDDE 727880",
    320: "798288 D5E1E8 D1DDE6 D1DDE6 CAD6DE", 321: "354A59 8BB8D7 3F95CF 3F95CF 8BB8D7",
    330: "CAD6DE D1DDE6 D1DDE6 D5E1E8 798288", 331: "8BB8D7 3F95CF 3F95CF 8BB8D7 354A59",
    340: "CAD6DE D1DDE6 D1DDE6 D5E1E8 798288", 341: "8BB8D7 3F95CF 3F95CF 8BB8D7 354A59",
}


def column(n):
    return [hexcolor(c) for c in LEFT_END[n].split()]


def left_end(n):
    col = column(n)
    frame = col[0]
    img = Img(10, 28)
    for y in range(28):
        img.hline(0, 9, y, col[y])
    img.hline(0, 9, 0, frame)
    img.vline(0, 0, 27, frame)
    if n // 100 in (1, 2):
        # Rounded over the first four rows and columns; the host's region cuts the rest.
        outside = [(0, 0), (1, 0), (2, 0), (3, 0), (0, 1), (1, 1), (0, 2), (0, 3)]
        for (x, y) in outside:
            img.set(x, y, col[1])
        for (x, y) in [(4, 0), (2, 1), (3, 1), (1, 2), (1, 3), (0, 4)]:
            img.set(x, y, frame)
    else:
        light = col[1]
        img.vline(1, 1, 26, light)
        img.hline(1, 9, 1, light)
    return img


def border(n):
    cols = [hexcolor(c) for c in BORDERS[n].split()]
    if n % 100 // 10 == 3:  # bottom tile: one column, top to bottom
        img = Img(1, len(cols))
        for y, c in enumerate(cols):
            img.set(0, y, c)
    else:
        img = Img(len(cols), 1)
        for x, c in enumerate(cols):
            img.set(x, 0, c)
    return img


# ---- glyphs -----------------------------------------------------------------------------

def glyph_min(img, cx, cy, c):
    img.hline(cx - 4, cx + 4, cy + 3, c)
    img.hline(cx - 4, cx + 4, cy + 4, c)


def glyph_max(img, cx, cy, c):
    x1, y1, x2, y2 = cx - 5, cy - 4, cx + 4, cy + 4
    img.hline(x1, x2, y1, c)
    img.hline(x1, x2, y1 + 1, c)
    img.hline(x1, x2, y2, c)
    img.vline(x1, y1, y2, c)
    img.vline(x2, y1, y2, c)


def glyph_restore(img, cx, cy, c):
    # Back window, then the front one over it, its inside in the colour that was there.
    fx1, fy1, fx2, fy2 = cx - 5, cy - 2, cx + 2, cy + 4
    inside = [[img.get(x, y) for x in range(fx1, fx2 + 1)] for y in range(fy1, fy2 + 1)]
    bx1, by1, bx2, by2 = cx - 2, cy - 5, cx + 5, cy + 1
    img.hline(bx1, bx2, by1, c)
    img.hline(bx1, bx2, by1 + 1, c)
    img.vline(bx1, by1, fy1, c)
    img.vline(bx2, by1, by2, c)
    img.hline(fx2, bx2, by2, c)
    for y in range(fy1, fy2 + 1):
        for x in range(fx1, fx2 + 1):
            img.set(x, y, inside[y - fy1][x - fx1])
    img.hline(fx1, fx2, fy1, c)
    img.hline(fx1, fx2, fy1 + 1, c)
    img.hline(fx1, fx2, fy2, c)
    img.vline(fx1, fy1, fy2, c)
    img.vline(fx2, fy1, fy2, c)


def glyph_close(img, cx, cy, c):
    for i in range(-4, 5):
        img.set(cx + i, cy + i, c)
        img.set(cx + i + 1, cy + i, c)
        img.set(cx - i, cy + i, c)
        img.set(cx - i + 1, cy + i, c)


# ---- strips of themes 0 and 1 (76 x 28) --------------------------------------------------

OFFICE_CELLS = [(1, 22), (25, 46), (49, 70)]


def office_box(img, x1, x2, y1, y2, outline, top, bottom):
    for y in range(y1 + 1, y2):
        img.hline(x1 + 1, x2 - 1, y, mix(top, bottom, (y - y1) / max(1, y2 - y1)))
    img.hline(x1 + 1, x2 - 1, y1, outline)
    img.hline(x1 + 1, x2 - 1, y2, outline)
    img.vline(x1, y1 + 1, y2 - 1, outline)
    img.vline(x2, y1 + 1, y2 - 1, outline)


def office_strip(theme, active, restore, hot, pressed):
    base = 100 if theme == 0 else 200
    col = column(base + 10 + (1 if active else 0))
    frame = col[0]
    img = Img(76, 28)
    for y in range(28):
        img.hline(0, 75, y, col[y])
    img.hline(0, 75, 0, frame)
    img.vline(75, 0, 27, frame)
    # The dark mark of the top-right corner; the host's region cuts it away.
    for (x, y) in [(72, 0), (73, 0), (74, 0), (74, 1), (73, 1), (74, 2), (74, 3)]:
        img.set(x, y, frame)
    glyph = (0x4B, 0x5E, 0x78) if theme == 0 else (0x50, 0x50, 0x50)
    if not active:
        glyph = mix(glyph, col[12], 0.55)
    if hot:
        x1, x2 = OFFICE_CELLS[hot - 1]
        outline = (0x8D, 0xA2, 0xBF) if theme == 0 else (0x9C, 0xA3, 0xAB)
        if pressed:
            dark = (0xA5, 0xC5, 0xEC) if theme == 0 else (0xA3, 0xA8, 0xAE)
            office_box(img, x1, x2, 5, 25, outline, mix(dark, (255, 255, 255), 0.35), dark)
        else:
            office_box(img, x1, x2, 5, 25, outline, (0xFE, 0xFE, 0xFF), (0xEE, 0xF2, 0xF8))
    glyph_min(img, 12, 14, glyph)
    (glyph_restore if restore else glyph_max)(img, 36, 15, glyph)
    glyph_close(img, 59, 15, glyph)
    return img


# ---- strips of theme 2 (107 x 28) --------------------------------------------------------

METRO_CELLS = [(3, 29), (30, 55), (56, 101)]


def metro_strip(active, restore, hot, pressed):
    bg = hexcolor("3F95CF") if active else hexcolor("D1DDE6")
    frame = hexcolor("354A59") if active else hexcolor("798288")
    img = Img(107, 28, bg)
    img.hline(0, 106, 0, frame)
    img.vline(106, 0, 27, frame)
    white = (255, 255, 255)
    for i, (x1, x2) in enumerate(METRO_CELLS, start=1):
        close = i == 3
        if active:
            if close:
                top, bottom, outline = hexcolor("F27B71"), hexcolor("DD4D40"), hexcolor("5E3538")
                if hot == i and pressed:
                    top, bottom = hexcolor("DA7067"), hexcolor("D1493E")
                elif hot == i:
                    top, bottom = hexcolor("FEA59A"), hexcolor("FA6F5D")
            else:
                top, bottom, outline = hexcolor("75B3DD"), hexcolor("4D9CD2"), hexcolor("26597C")
                if hot == i and pressed:
                    top, bottom = hexcolor("5085B1"), hexcolor("4470B2")
                elif hot == i:
                    top, bottom = hexcolor("8ABAE6"), hexcolor("6DA3E2")
        else:
            outline = hexcolor("7D858A")
            top = bottom = hexcolor("B9C3CA")
            if hot == i:
                top = bottom = hexcolor("F4A9A1") if close else hexcolor("C9D3DA")
        for y in range(2, 20):
            img.hline(x1 + 1, x2 - 1, y, mix(top, bottom, (y - 2) / 17))
        img.hline(x1, x2, 1, outline)
        img.hline(x1, x2, 20, outline)
        img.vline(x1, 1, 20, outline)
        img.vline(x2, 1, 20, outline)
    glyph_min(img, 16, 9, white)
    (glyph_restore if restore else glyph_max)(img, 43, 11, white)
    glyph_close(img, 78, 10, white)
    return img


def strip(theme, offset):
    # offset: 51..58 inactive, 61..67 / 71..77 active (see the strip table).
    if 51 <= offset <= 58:
        active, restore, hot, pressed = False, offset >= 55, (offset - 51) % 4, False
    else:
        active = True
        restore = offset < 70
        k = offset - (61 if restore else 71)
        hot, pressed = (k, False) if k <= 3 else (k - 3, True)
    if theme == 2:
        return metro_strip(active, restore, hot, pressed)
    return office_strip(theme, active, restore, hot, pressed)


STRIP_OFFSETS = list(range(51, 59)) + list(range(61, 68)) + list(range(71, 78))


def hand_cursor():
    """A 32 x 32, 16-colour pointing hand with its hot spot at (12, 1)."""
    art = [
        "            ##",
        "           #..#",
        "           #..#",
        "           #..#",
        "           #..#",
        "           #..###",
        "           #..#..###",
        "           #..#..#..##",
        "        ## #..#..#..#.#",
        "       #..##........#..#",
        "       #...#...........#",
        "        #..............#",
        "         #.............#",
        "         #............#",
        "          #...........#",
        "          #..........#",
        "           #.........#",
        "           #.........#",
        "           ###########",
    ]
    h = 32
    xor_stride = 16  # 32 pixels at 4 bits
    and_stride = 4
    palette = [(0, 0, 0), (255, 255, 255)] + [(0, 0, 0)] * 14
    xor_rows, and_rows = [], []
    for y in range(h - 1, -1, -1):
        line = art[y] if y < len(art) else ""
        xb = bytearray(xor_stride)
        ab = bytearray(b"\xff" * and_stride)
        for x in range(32):
            ch = line[x] if x < len(line) else " "
            if ch in "#.":
                idx = 0 if ch == "#" else 1
                xb[x // 2] |= idx << (4 if x % 2 == 0 else 0)
                ab[x // 8] &= ~(0x80 >> (x % 8)) & 0xFF
        xor_rows.append(bytes(xb))
        and_rows.append(bytes(ab))
    info = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 4, 0, 0, 0, 0, 16, 0)
    pal = b"".join(bytes((b, g, r, 0)) for (r, g, b) in palette)
    return struct.pack("<HH", 12, 1) + info + pal + b"".join(xor_rows) + b"".join(and_rows)


# ---- the skinned scroll bar and the combo box's arrows (lists) --------------------------
# The vertical bar's pictures are drawn here; the horizontal bar's are the same pictures
# turned a quarter (x and y swapped), with the left and right glyphs made from the up and
# down ones.

MAGENTA = (255, 0, 255)

SCR_TRACK = {  # state: (edge column, next-to-edge column, middle)
    0: (hexcolor("E2E2E2"), hexcolor("EAEAEA"), hexcolor("F0F0F0")),
    1: (hexcolor("CDCDCD"), hexcolor("D5D5D5"), hexcolor("DCDCDC")),
}
# Bordered looks, as (border, face): the button face's states 1, 2, 3 and the thumb's 0, 1, 2.
SCR_LOOKS = [
    (hexcolor("999999"), hexcolor("FCFCFC")),
    (hexcolor("3C7FB1"), hexcolor("E5F1FB")),
    (hexcolor("18598A"), hexcolor("C4E0F6")),
]
SCR_THUMB_DISABLED = hexcolor("DEDEDE")
SCR_GLYPH = [hexcolor("606060"), hexcolor("404040"), hexcolor("3C7FB1"), hexcolor("18598A"), hexcolor("BFBFBF")]
SCR_GRIP_LINES = [  # thumb state: (dark row, light row)
    (hexcolor("999999"), hexcolor("FFFFFF")),
    (hexcolor("3C7FB1"), hexcolor("FFFFFF")),
    (hexcolor("18598A"), hexcolor("E8F2FB")),
]


def scr_track_column(x, w, state):
    edge, near, middle = SCR_TRACK[state]
    if x in (0, w - 1):
        return edge
    if x in (1, w - 2):
        return near
    return middle


def scr_box(img, x0, y0, w, h, border, face, back):
    """A one-pixel border round a flat face; the corner pixels half way to the background."""
    for y in range(h):
        for x in range(w):
            img.set(x0 + x, y0 + y, face)
    img.hline(x0, x0 + w - 1, y0, border)
    img.hline(x0, x0 + w - 1, y0 + h - 1, border)
    img.vline(x0, y0, y0 + h - 1, border)
    img.vline(x0 + w - 1, y0, y0 + h - 1, border)
    soft = mix(border, back, 0.5)
    for (x, y) in ((0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)):
        img.set(x0 + x, y0 + y, soft)


def scr_back_v():
    img = Img(17, 4)
    for s in (0, 1):
        for y in (2 * s, 2 * s + 1):
            for x in range(17):
                img.set(x, y, scr_track_column(x, 17, s))
    return img


def scr_face_v():
    img = Img(17, 90)
    for s in range(5):
        y0 = 18 * s
        if s in (0, 4):
            for y in range(18):
                for x in range(17):
                    img.set(x, y0 + y, scr_track_column(x, 17, 0))
        else:
            border, face = SCR_LOOKS[s - 1]
            scr_box(img, 0, y0, 17, 18, border, face, SCR_TRACK[0][2])
    return img


def scr_thumb_v():
    img = Img(68, 15)
    for s in range(4):
        x0 = 17 * s
        if s == 3:
            for y in range(15):
                img.hline(x0, x0 + 16, y, SCR_THUMB_DISABLED)
        else:
            border, face = SCR_LOOKS[s]
            scr_box(img, x0, 0, 17, 15, border, face, SCR_TRACK[0][2])
    return img


def scr_grip_v():
    img = Img(9, 40, MAGENTA)
    for s in range(3):
        y0 = 10 * s
        face = SCR_LOOKS[s][1]
        dark, light = SCR_GRIP_LINES[s]
        for y in range(10):
            img.hline(0, 8, y0 + y, face)
        for top in (2, 4, 6):
            img.hline(1, 7, y0 + top, dark)
            img.hline(1, 7, y0 + top + 1, light)
    return img  # frame 3 (disabled) stays magenta: a disabled thumb shows no grip


def scr_arrow_v(up):
    img = Img(17, 90, MAGENTA)
    for s in range(5):
        y0 = 18 * s
        for i in range(4):  # rows of the triangle, its point first
            y = y0 + (7 + i if up else 10 - i)
            img.hline(8 - i, 8 + i, y, SCR_GLYPH[s])
    return img


def turned(img):
    out = Img(img.h, img.w)
    for y in range(img.h):
        for x in range(img.w):
            out.set(y, x, img.get(x, y))
    return out


def scr_grip_h():
    # The grip frames stay stacked along y (10 x 9 each), each frame turned on its own.
    v = scr_grip_v()
    img = Img(10, 36)
    for s in range(4):
        for y in range(10):
            for x in range(9):
                img.set(y, 9 * s + x, v.get(x, 10 * s + y))
    return img


def scroll_bar_strips():
    return {
        "SCRBACKH": turned(scr_back_v()),
        "SCRTHUMBH": turned(scr_thumb_v()),
        "SCRGRIPH": scr_grip_h(),
        "SCRARROWH": turned(scr_face_v()),
        "SCRARROWHL": turned(scr_arrow_v(True)),
        "SCRARROWHR": turned(scr_arrow_v(False)),
        "SCRBACKV": scr_back_v(),
        "SCRTHUMBV": scr_thumb_v(),
        "SCRGRIPV": scr_grip_v(),
        "SCRARROWV": scr_face_v(),
        "SCRARROWVT": scr_arrow_v(True),
        "SCRARROWVB": scr_arrow_v(False),
    }


COMBO_CHEVRON = [{0, 6}, {0, 1, 5, 6}, {0, 1, 2, 4, 5, 6}, {1, 2, 3, 4, 5}, {2, 3, 4}, {3}]


def combo_arrow(grey):
    """A 7 x 6 downward chevron as a 32-bit bottom-up bitmap with straight alpha."""
    w, h = 7, len(COMBO_CHEVRON)
    rows = b""
    for y in range(h - 1, -1, -1):
        for x in range(w):
            rows += bytes((grey, grey, grey, 255)) if x in COMBO_CHEVRON[y] else bytes(4)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 32, 0, len(rows), 3780, 3780, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(rows), 0, 0, 14 + len(info))
    return head + info + rows


def write_list_pictures(out):
    for name, img in scroll_bar_strips().items():
        with open(os.path.join(out, "BITMAP_%s.bmp" % name), "wb") as f:
            f.write(img.bmp())
    for name, grey in (("COMBOARROW", 92), ("COMBOARROWDISABLED", 196)):
        with open(os.path.join(out, "BITMAP_%s.bmp" % name), "wb") as f:
            f.write(combo_arrow(grey))


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "pelisk2012", "resources", "data")
    os.makedirs(out, exist_ok=True)
    pictures = {}
    for theme, base in ((0, 100), (1, 200), (2, 300)):
        for a in (0, 1):
            pictures[base + 10 + a] = left_end(base + 10 + a)
            for k in (20, 30, 40):
                pictures[base + k + a] = border(base + k + a)
        for off in STRIP_OFFSETS:
            pictures[base + off] = strip(theme, off)
    assert len(pictures) == 90
    for n, img in sorted(pictures.items()):
        with open(os.path.join(out, "BITMAP_%d.bmp" % n), "wb") as f:
            f.write(img.bmp())
    with open(os.path.join(out, "CURSOR_101.cur"), "wb") as f:
        f.write(hand_cursor())
    write_list_pictures(out)
    print("wrote %d pictures, the hand cursor and the list controls' pictures to %s" % (len(pictures), out))
    # The check box, the option button and the image-list holder.
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import toggle_pictures
    print("wrote %d toggle pictures" % toggle_pictures.write_all(out, Img))
    # The ribbon's skin.
    import ribbon_pictures
    print("wrote %d ribbon pictures" % ribbon_pictures.write_all(out, Img))
    # The tray icon control's designer face.
    import systray_pictures
    print("wrote %d tray pictures" % systray_pictures.write_all(out, Img))
    # The property pages' button icons.
    import page_icons
    print("wrote %d page icons" % page_icons.write_all(out, Img))


if __name__ == "__main__":
    main()
