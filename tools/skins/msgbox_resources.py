#!/usr/bin/env python3
"""Draws the message box's icons and makes its sounds, into pelisk2012/resources/data/.

Run it again after changing a picture or a sound here; the files it writes are kept in the
repository and compiled into the library as they are (the build does not need Python).

  tools/skins/msgbox_resources.py [output folder]

What it makes:
  USMSGBOX_101.png ... USMSGBOX_104.png
      the four pictures beside a message box's prompt, 48 x 48 pixels, 8-bit RGBA PNG with
      soft (anti-aliased) edges: 101 information (white "i" on a blue disc), 102 exclamation
      (black "!" on a yellow triangle), 103 question (white "?" on a blue disc), 104 critical
      (white cross on a red disc).
  SOUNDS_101.wav ... SOUNDS_103.wav
      the message box's sounds: RIFF WAVE, PCM, 16-bit, stereo, 44100 Hz, of exactly 104492,
      218112 and 119040 bytes: 101 a soft two-note chime (information and questions), 102 a
      rising three-note call (exclamation), 103 a low falling double tone (critical).
"""

import math
import os
import struct
import sys
import zlib

SIZE = 48
SUB = 4  # samples per pixel in each direction


# ---- pictures ------------------------------------------------------------------------------

def png(width, height, rgba_rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(row) for row in rgba_rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def render(layers):
    """layers: list of (inside(x, y) -> bool, (r, g, b)), painted in order. Each pixel's
    colour and alpha come from SUB x SUB samples."""
    rows = []
    n = SUB * SUB
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            acc = [0.0, 0.0, 0.0]
            cover = 0
            for sy in range(SUB):
                for sx in range(SUB):
                    x = px + (sx + 0.5) / SUB
                    y = py + (sy + 0.5) / SUB
                    colour = None
                    for inside, c in layers:
                        if inside(x, y):
                            colour = c
                    if colour is not None:
                        cover += 1
                        for i in range(3):
                            acc[i] += colour[i]
            if cover == 0:
                row += [0, 0, 0, 0]
            else:
                row += [round(acc[0] / cover), round(acc[1] / cover), round(acc[2] / cover), round(255 * cover / n)]
        rows.append(row)
    return rows


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def shaded_disc(cx, cy, r, top, bottom):
    """A disc whose colour runs from `top` to `bottom`: one layer per band."""
    bands = 12
    layers = []
    for i in range(bands):
        t = i / (bands - 1)
        c = tuple(round(top[k] + (bottom[k] - top[k]) * t) for k in range(3))
        y0 = cy - r + 2 * r * i / bands
        layers.append((lambda x, y, y0=y0: (x - cx) ** 2 + (y - cy) ** 2 <= r * r and y >= y0, c))
    return layers


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def ring_arc(cx, cy, r_in, r_out, a0, a1):
    """Ring between two radii, from angle a0 to a1 (degrees, 0 to the right, clockwise on
    the screen since y grows downwards)."""
    def inside(x, y):
        d2 = (x - cx) ** 2 + (y - cy) ** 2
        if not (r_in * r_in <= d2 <= r_out * r_out):
            return False
        a = math.degrees(math.atan2(y - cy, x - cx)) % 360
        lo, hi = a0 % 360, a1 % 360
        return lo <= a <= hi if lo <= hi else (a >= lo or a <= hi)
    return inside


def triangle(p0, p1, p2):
    def side(a, b, x, y):
        return (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0])

    def inside(x, y):
        s0, s1, s2 = side(p0, p1, x, y), side(p1, p2, x, y), side(p2, p0, x, y)
        return (s0 >= 0 and s1 >= 0 and s2 >= 0) or (s0 <= 0 and s1 <= 0 and s2 <= 0)
    return inside


def thick_line(x0, y0, x1, y1, half):
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= half * half
    return inside


WHITE = (255, 255, 255)
BLACK = (0, 0, 0)


def icon_information():
    layers = [(disc(24, 24, 22.5), (22, 72, 160))]
    layers += shaded_disc(24, 24, 21, (92, 152, 232), (26, 88, 190))
    layers += [(disc(24, 13.5, 3.4), WHITE), (rounded_rect(20.5, 19, 27.5, 37.5, 1.5), WHITE)]
    return render(layers)


def icon_exclamation():
    outer = triangle((24, 2), (46.5, 44), (1.5, 44))
    inner = triangle((24, 5.5), (43.5, 42), (4.5, 42))
    layers = [(outer, (178, 128, 0)), (inner, (252, 206, 40))]
    layers += [(triangle((24, 5.5), (33, 22.3), (15, 22.3)), (255, 226, 110))]
    layers += [(rounded_rect(21.5, 15, 26.5, 32, 2), BLACK), (disc(24, 37, 2.8), BLACK)]
    return render(layers)


def icon_question():
    layers = [(disc(24, 24, 22.5), (22, 72, 160))]
    layers += shaded_disc(24, 24, 21, (92, 152, 232), (26, 88, 190))
    layers += [
        (ring_arc(24, 18, 4.2, 9.0, 190, 90), WHITE),
        (rect(21.5, 23, 26.5, 31), WHITE),
        (disc(24, 36.5, 3.0), WHITE),
    ]
    return render(layers)


def icon_critical():
    layers = [(disc(24, 24, 22.5), (140, 14, 14))]
    layers += shaded_disc(24, 24, 21, (240, 92, 80), (196, 24, 24))
    layers += [(thick_line(15, 15, 33, 33, 3.2), WHITE), (thick_line(33, 15, 15, 33, 3.2), WHITE)]
    return render(layers)


# ---- sounds --------------------------------------------------------------------------------

RATE = 44100


def wave(frames_l_r):
    data = b"".join(struct.pack("<hh", l, r) for l, r in frames_l_r)
    fmt = struct.pack("<HHIIHH", 1, 2, RATE, RATE * 4, 4, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def tones(total_bytes, notes, volume=0.35):
    """notes: (start seconds, length seconds, frequency Hz). Each note is a sine with its
    second harmonic, a short attack and an exponential decay; the sum is written to both
    channels, the right a little softer for some width."""
    frames = (total_bytes - 44) // 4
    assert 44 + frames * 4 == total_bytes
    out = []
    for i in range(frames):
        t = i / RATE
        s = 0.0
        for start, length, f in notes:
            u = t - start
            if 0 <= u < length:
                env = min(1.0, u / 0.008) * math.exp(-4.0 * u / length) * min(1.0, (length - u) / 0.02)
                s += env * (math.sin(2 * math.pi * f * u) + 0.25 * math.sin(4 * math.pi * f * u))
        v = max(-1.0, min(1.0, s * volume))
        out.append((round(v * 32767), round(v * 0.9 * 32767)))
    return wave(out)


def sound_101():
    return tones(104492, [(0.0, 0.30, 880.0), (0.14, 0.45, 1318.5)])


def sound_102():
    return tones(218112, [(0.0, 0.40, 659.3), (0.18, 0.45, 830.6), (0.36, 0.87, 987.8)])


def sound_103():
    return tones(119040, [(0.0, 0.30, 392.0), (0.26, 0.41, 261.6)], volume=0.45)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "pelisk2012",
                                                            "resources", "data")
    os.makedirs(out, exist_ok=True)
    icons = {101: icon_information, 102: icon_exclamation, 103: icon_question, 104: icon_critical}
    for rid, make in icons.items():
        with open(os.path.join(out, "USMSGBOX_%d.png" % rid), "wb") as f:
            f.write(png(SIZE, SIZE, make()))
    sounds = {101: sound_101, 102: sound_102, 103: sound_103}
    for rid, make in sounds.items():
        with open(os.path.join(out, "SOUNDS_%d.wav" % rid), "wb") as f:
            f.write(make())


if __name__ == "__main__":
    main()
