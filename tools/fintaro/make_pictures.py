#!/usr/bin/env python3
"""Draws the pictures of Fintaro's start-up windows and writes the forms' side files.

Run it again after changing a picture here; the side files it writes are kept in the
repository beside the form files (the build does not need Python).

  tools/fintaro/make_pictures.py [forms folder]

What it makes:
  FSplash.formx  entry 0: the splash's background, 400 x 220, an uncompressed 24-bit
                 bitmap (a light blue gradient with a darker band at the foot); entry 1: the
                 48 x 48 looping GIF of USAnimatedImage1 (twelve frames of a ring of dots
                 turning, 80 ms each, white the transparent colour).
  FLogin.formx   entry 0: the login's padlock, 32 x 32, an uncompressed 24-bit bitmap on the
                 window's white.
  ../startup/imagens/PanelX_fundo.bmp   the hint panel's gradient, 1 x 52, 24-bit (white at
                 the top to a light blue at the foot), stretched over the panel.
  ../startup/imagens/PanelX_icone.png   the hint panel's information icon, 32 x 32 with alpha
                 (a blue rounded tile with a white "i", soft edges).
"""

import math
import os
import struct
import sys
import zlib


def bmp24(w, h, pixel):
    """An uncompressed bottom-up 24-bit bitmap file; pixel(x, y) gives (r, g, b)."""
    row = (w * 3 + 3) & ~3
    data = bytearray()
    for y in range(h - 1, -1, -1):
        line = bytearray()
        for x in range(w):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        line += b"\0" * (row - w * 3)
        data += line
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 3780, 3780, 0, 0)
    return header + info + bytes(data)


def lzw(indices, min_size):
    """GIF's LZW: the codes of `indices`, packed little-endian into sub-blocks."""
    clear, end = 1 << min_size, (1 << min_size) + 1
    table = {(i,): i for i in range(clear)}
    size, next_code = min_size + 1, end + 1
    out, acc, nbits = bytearray(), 0, 0

    def emit(code):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    emit(clear)
    prefix = ()
    for c in indices:
        key = prefix + (c,)
        if key in table:
            prefix = key
            continue
        emit(table[prefix])
        if next_code < 4096:
            table[key] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear)
            table = {(i,): i for i in range(clear)}
            size, next_code = min_size + 1, end + 1
        prefix = (c,)
    if prefix:
        emit(table[prefix])
    emit(end)
    if nbits:
        out.append(acc & 0xFF)
    blocks = bytearray()
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks += bytes((len(chunk),)) + chunk
    return bytes(blocks) + b"\0"


def spinner_gif(size=48, frames=12, delay_cs=8):
    palette = [(255, 255, 255)]  # 0: transparent
    # Shades of the program's blue, from faint to full.
    for k in range(8):
        t = k / 7
        palette.append((int(255 - (255 - 0x3C) * t), int(255 - (255 - 0x7F) * t), int(255 - (255 - 0xB1) * t)))
    while len(palette) < 16:
        palette.append((0, 0, 0))
    gif = bytearray(b"GIF89a")
    gif += struct.pack("<HHBBB", size, size, 0x80 | 0x30 | 0x03, 0, 0)
    for r, g, b in palette:
        gif += bytes((r, g, b))
    gif += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    dots = 8
    cx = cy = (size - 1) / 2
    ring = size * 0.34
    for f in range(frames):
        pixels = [0] * (size * size)
        for d in range(dots):
            ang = 2 * math.pi * (d / dots) + 2 * math.pi * f / frames
            px, py = cx + ring * math.cos(ang), cy + ring * math.sin(ang)
            shade = 1 + (d % dots)  # the lead dot darkest
            radius = 3.2 + 1.6 * (d / (dots - 1))
            for y in range(size):
                for x in range(size):
                    if (x - px) ** 2 + (y - py) ** 2 <= radius * radius:
                        pixels[y * size + x] = max(pixels[y * size + x], shade)
        gif += struct.pack("<BBBBHBB", 0x21, 0xF9, 4, 0x09, delay_cs, 0, 0)  # dispose to background, transparent 0
        gif += struct.pack("<BHHHHB", 0x2C, 0, 0, size, size, 0)
        gif += bytes((4,)) + lzw(pixels, 4)
    gif += b"\x3B"
    return bytes(gif)


def splash_background(w=400, h=220):
    def pixel(x, y):
        if y >= h - 28:  # the foot band
            return (0x3C, 0x7F, 0xB1) if y >= h - 26 else (0xFF, 0xFF, 0xFF)
        t = y / (h - 29)
        r = int(0xF6 + (0xDC - 0xF6) * t)
        g = int(0xFA + (0xE6 - 0xFA) * t)
        b = int(0xFF + (0xF4 - 0xFF) * t)
        return (r, g, b)
    return bmp24(w, h, pixel)


def png_rgba(w, h, pixel):
    """A PNG file, 8-bit RGBA, no interlace; pixel(x, y) gives (r, g, b, a)."""
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        for x in range(w):
            raw += bytes(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def panel_gradient(h=52):
    def pixel(x, y):
        t = y / (h - 1)
        return (int(round(0xFF + (0xDC - 0xFF) * t)), int(round(0xFF + (0xE6 - 0xFF) * t)),
                int(round(0xFF + (0xF4 - 0xFF) * t)))
    return bmp24(1, h, pixel)


def panel_icon(size=32):
    blue = (0x3C, 0x7F, 0xB1)

    def coverage(x, y, inside, samples=4):
        n = 0
        for sy in range(samples):
            for sx in range(samples):
                if inside(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples):
                    n += 1
        return n / (samples * samples)

    def tile(px, py):  # a rounded square, 1 pixel in from the edge, corner radius 6
        r, lo, hi = 6.0, 1.0, size - 1.0
        cx = min(max(px, lo + r), hi - r)
        cy = min(max(py, lo + r), hi - r)
        return lo <= px <= hi and lo <= py <= hi and (px - cx) ** 2 + (py - cy) ** 2 <= r * r

    def letter(px, py):  # the dot and the stem of an "i", with a foot
        if (px - 16) ** 2 + (py - 8.5) ** 2 <= 2.6 ** 2:
            return True
        if 14 <= px <= 18 and 13 <= py <= 25:
            return True
        if 12 <= px <= 14 and 13 <= py <= 15:
            return True
        return 12 <= px <= 20 and 23 <= py <= 25

    def pixel(x, y):
        a = coverage(x, y, tile)
        w = coverage(x, y, letter)
        r = int(round(blue[0] + (255 - blue[0]) * w))
        g = int(round(blue[1] + (255 - blue[1]) * w))
        b = int(round(blue[2] + (255 - blue[2]) * w))
        return (r, g, b, int(round(255 * a)))

    return png_rgba(size, size, pixel)


def login_padlock(size=32):
    blue, dark = (0x3C, 0x7F, 0xB1), (0x1E, 0x3A, 0x6B)

    def shape(px, py):
        # The shackle: a ring of radius 8.5 to 11.5 round (16, 12), its upper half and legs.
        d = math.hypot(px - 16, py - 12)
        if py <= 12 and 7.5 <= d <= 10.5:
            return dark
        if 12 < py <= 16 and (5.5 <= px <= 8.5 or 23.5 <= px <= 26.5):
            return dark
        # The body: a rounded block, with a keyhole.
        if 3 <= px <= 29 and 15 <= py <= 30:
            if math.hypot(px - 16, py - 21) <= 2.2 or (15 <= px <= 17 and 21 <= py <= 26):
                return (255, 255, 255)
            return blue
        return None

    def pixel(x, y, samples=4):
        acc = [0, 0, 0]
        for sy in range(samples):
            for sx in range(samples):
                c = shape(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples) or (255, 255, 255)
                for i in range(3):
                    acc[i] += c[i]
        return tuple(int(round(a / (samples * samples))) for a in acc)

    return bmp24(size, size, pixel)


def side_file(entries):
    out = bytearray(b"PFXS") + struct.pack("<II", 1, len(entries))
    for e in entries:
        out += struct.pack("<I", len(e)) + e
    return bytes(out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "fintaro", "forms")
    with open(os.path.join(folder, "FSplash.formx"), "wb") as f:
        f.write(side_file([splash_background(), spinner_gif()]))
    with open(os.path.join(folder, "FLogin.formx"), "wb") as f:
        f.write(side_file([login_padlock()]))
    images = os.path.join(folder, "..", "startup", "imagens")
    os.makedirs(images, exist_ok=True)
    with open(os.path.join(images, "PanelX_fundo.bmp"), "wb") as f:
        f.write(panel_gradient())
    with open(os.path.join(images, "PanelX_icone.png"), "wb") as f:
        f.write(panel_icon())


if __name__ == "__main__":
    main()
