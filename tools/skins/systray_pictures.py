"""The tray icon control's face in the form designer (BITMAP 503, 32 x 32).

It shows what the control stands for: a strip of the taskbar's notification area with a
small icon in it and a speech balloon rising from that icon.
"""

import os


def hexcolor(s):
    s = s.lstrip("#")
    return (int(s[0:2], 16), int(s[2:4], 16), int(s[4:6], 16))


def systray_face(Img):
    face = hexcolor("D4D0C8")
    img = Img(32, 32, face)
    light, shadow, dark = (255, 255, 255), hexcolor("808080"), hexcolor("404040")
    # The raised frame every designer face of the library has.
    img.hline(0, 31, 0, light)
    img.vline(0, 0, 31, light)
    img.hline(0, 31, 31, dark)
    img.vline(31, 0, 31, dark)
    img.hline(1, 30, 30, shadow)
    img.vline(30, 1, 30, shadow)
    # The notification area: a sunken strip along the bottom.
    bar, bar_edge = hexcolor("3A6EA5"), hexcolor("1F3F66")
    for y in range(21, 28):
        img.hline(3, 28, y, bar)
    img.hline(3, 28, 21, bar_edge)
    img.vline(3, 21, 27, bar_edge)
    # The icon in it: a small green square with a light top-left edge.
    icon, icon_light, icon_dark = hexcolor("3CB043"), hexcolor("A8E6A0"), hexcolor("1E6B23")
    for y in range(23, 27):
        img.hline(20, 24, y, icon)
    img.hline(20, 24, 23, icon_light)
    img.vline(20, 23, 26, icon_light)
    img.hline(20, 24, 26, icon_dark)
    img.vline(24, 23, 26, icon_dark)
    # The balloon above it, with its tail pointing at the icon and two lines of text.
    paper, ink, text = hexcolor("FFFFE1"), hexcolor("000000"), hexcolor("7F7F7F")
    for y in range(4, 15):
        img.hline(4, 27, y, paper)
    img.hline(5, 26, 3, ink)
    img.hline(5, 26, 15, ink)
    img.vline(3, 4, 14, ink)
    img.vline(28, 4, 14, ink)
    for k in range(4):
        img.hline(20, 23 - k, 16 + k, paper)
        img.set(19, 16 + k, ink)
        img.set(24 - k, 16 + k, ink)
    img.hline(20, 23, 15, paper)
    img.hline(7, 24, 7, text)
    img.hline(7, 19, 10, text)
    return img


def write_all(out, Img):
    with open(os.path.join(out, "BITMAP_503.bmp"), "wb") as f:
        f.write(systray_face(Img).bmp())
    return 1
