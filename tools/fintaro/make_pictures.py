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
"""

import math
import os
import struct
import sys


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


if __name__ == "__main__":
    main()
