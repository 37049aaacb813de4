#!/usr/bin/env python3
"""Writes the two files that the program ships beside its report templates.

Run it again after changing one of them; the files are kept in the repository (the build
does not need Python).

  tools/fintaro/make_report_files.py [reports folder]

What it makes (in fintaro/Relatórios unless a folder is given):
  Logo.jpg     the default logo of the reports' page header, used while the report
               settings hold no logo of their own: 250 x 100 pixels, a baseline JPEG (a
               blue rounded tile with three rising white bars beside a wide rule on white).
  brazil.frc   the report engine's language file: the texts of the preview window, its
               print dialog and its messages, one "key=text" a line (docs/reports.md).
"""

import math
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "skins"))
from msgbox_resources import rounded_rect  # noqa: E402

# ---- a baseline JPEG writer (4:4:4, the standard tables) ------------------------------------

ZIGZAG = [
    0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14, 21,
    28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61,
    54, 47, 55, 62, 63,
]

LUMA_Q = [
    16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22, 29, 51,
    87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101,
    72, 92, 95, 98, 112, 100, 103, 99,
]
CHROMA_Q = [
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99,
    99, 99, 99,
] + [99] * 32

# Huffman tables of the JPEG standard's annex: counts of codes per length, then the symbols.
DC_LUMA = ([0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0], list(range(12)))
DC_CHROMA = ([0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0], list(range(12)))
AC_LUMA = ([0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D], bytes.fromhex(
    "01020300041105122131410613516107227114328191a1082342b1c11552d1f02433627282090a161718191a25262728292a3435363738"
    "393a434445464748494a535455565758595a636465666768696a737475767778797a838485868788898a92939495969798999aa2a3a4a5"
    "a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae1e2e3e4e5e6e7e8e9eaf1f2f3f4f5f6f7f8f9fa"))
AC_CHROMA = ([0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77], bytes.fromhex(
    "000102031104052131061241510761711322328108144291a1b1c109233352f0156272d10a162434e125f11718191a262728292a3536"
    "3738393a434445464748494a535455565758595a636465666768696a737475767778797a82838485868788898a92939495969798999aa2"
    "a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae2e3e4e5e6e7e8e9eaf2f3f4f5f6f7f8f9fa"))


def huffman_codes(table):
    counts, symbols = table
    codes, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(counts[length - 1]):
            codes[symbols[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


def scaled(table, quality):
    s = 5000 // quality if quality < 50 else 200 - 2 * quality
    return [min(255, max(1, (q * s + 50) // 100)) for q in table]


class Bits:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, code, length):
        self.acc = (self.acc << length) | code
        self.n += length
        while self.n >= 8:
            byte = (self.acc >> (self.n - 8)) & 0xFF
            self.out.append(byte)
            if byte == 0xFF:
                self.out.append(0)
            self.n -= 8
        self.acc &= (1 << self.n) - 1

    def flush(self):
        if self.n:
            self.put((1 << (8 - self.n)) - 1, 8 - self.n)


COS = [[math.cos((2 * x + 1) * u * math.pi / 16) for x in range(8)] for u in range(8)]


def fdct(block):
    out = [0.0] * 64
    for v in range(8):
        for u in range(8):
            s = 0.0
            for y in range(8):
                cy = COS[v][y]
                row = block[y * 8:(y + 1) * 8]
                for x in range(8):
                    s += row[x] * COS[u][x] * cy
            cu = 1 / math.sqrt(2) if u == 0 else 1.0
            cv = 1 / math.sqrt(2) if v == 0 else 1.0
            out[v * 8 + u] = 0.25 * cu * cv * s
    return out


def magnitude(v):
    n = abs(v).bit_length()
    return n, (v if v >= 0 else v + (1 << n) - 1)


def jpeg(width, height, pixel, quality=92):
    """A baseline JPEG of width x height; pixel(x, y) gives (r, g, b)."""
    qy, qc = scaled(LUMA_Q, quality), scaled(CHROMA_Q, quality)
    dcy, acy = huffman_codes(DC_LUMA), huffman_codes(AC_LUMA)
    dcc, acc = huffman_codes(DC_CHROMA), huffman_codes(AC_CHROMA)
    planes = [[], [], []]
    for y in range(height):
        for x in range(width):
            r, g, b = pixel(x, y)
            planes[0].append(0.299 * r + 0.587 * g + 0.114 * b)
            planes[1].append(-0.168736 * r - 0.331264 * g + 0.5 * b + 128)
            planes[2].append(0.5 * r - 0.418688 * g - 0.081312 * b + 128)
    bits = Bits()
    last = [0, 0, 0]
    for by in range(0, height, 8):
        for bx in range(0, width, 8):
            for c in range(3):
                block = []
                for y in range(8):
                    yy = min(by + y, height - 1)
                    for x in range(8):
                        block.append(planes[c][yy * width + min(bx + x, width - 1)] - 128)
                q = qy if c == 0 else qc
                coef = fdct(block)
                zz = [int(round(coef[ZIGZAG[i]] / q[i])) for i in range(64)]
                dc_codes, ac_codes = (dcy, acy) if c == 0 else (dcc, acc)
                diff = zz[0] - last[c]
                last[c] = zz[0]
                n, v = magnitude(diff)
                bits.put(*dc_codes[n])
                if n:
                    bits.put(v, n)
                run = 0
                for i in range(1, 64):
                    if zz[i] == 0:
                        run += 1
                        continue
                    while run > 15:
                        bits.put(*ac_codes[0xF0])
                        run -= 16
                    n, v = magnitude(zz[i])
                    bits.put(*ac_codes[(run << 4) | n])
                    bits.put(v, n)
                    run = 0
                if run:
                    bits.put(*ac_codes[0x00])
    bits.flush()

    def segment(marker, payload):
        return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload

    out = bytearray(b"\xFF\xD8")
    out += segment(0xE0, b"JFIF\0\x01\x01\x01\x00\x60\x00\x60\x00\x00")
    out += segment(0xDB, bytes([0]) + bytes(qy) + bytes([1]) + bytes(qc))
    out += segment(0xC0, struct.pack(">BHHB", 8, height, width, 3) + bytes([1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1]))
    dht = bytearray()
    for cls_id, table in ((0x00, DC_LUMA), (0x10, AC_LUMA), (0x01, DC_CHROMA), (0x11, AC_CHROMA)):
        dht += bytes([cls_id]) + bytes(table[0]) + bytes(table[1])
    out += segment(0xC4, bytes(dht))
    out += segment(0xDA, bytes([3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0]))
    out += bits.out
    out += b"\xFF\xD9"
    return bytes(out)


# ---- the default logo --------------------------------------------------------------------------

def coverage(px, py, inside, samples=4):
    """The share of a pixel that inside(x, y) covers (a few samples a side)."""
    hits = 0
    for sy in range(samples):
        for sx in range(samples):
            if inside(px + (sx + 0.5) / samples, py + (sy + 0.5) / samples):
                hits += 1
    return hits / (samples * samples)


def logo_pixel(x, y):
    white = (255, 255, 255)
    tile = rounded_rect(10, 10, 90, 90, 14)
    bars = [rounded_rect(26 + i * 18, 62 - i * 14, 38 + i * 18, 76, 2) for i in range(3)]
    rule = rounded_rect(104, 44, 240, 56, 6)
    a = coverage(x, y, tile)
    if a:
        t = y / 100
        blue = (int(52 - 20 * t), int(120 - 40 * t), int(204 - 40 * t))
        bar = max(coverage(x, y, b) for b in bars)
        colour = tuple(round(blue[i] * (1 - bar) + 255 * bar) for i in range(3))
        return tuple(round(white[i] * (1 - a) + colour[i] * a) for i in range(3))
    r = coverage(x, y, rule)
    if r:
        grey = (150, 170, 196)
        return tuple(round(white[i] * (1 - r) + grey[i] * r) for i in range(3))
    return white


# ---- the language file -----------------------------------------------------------------------

LANGUAGE = [
    ("preview.print", "Imprimir"),
    ("preview.pdf", "Exportar PDF"),
    ("preview.close", "Fechar"),
    ("preview.page", "Página %1 de %2"),
    ("preview.pdf.title", "::. Exportar para PDF"),
    ("preview.pdf.filter", "Arquivo PDF|*.pdf"),
    ("preview.pdf.done", "Arquivo exportado: %1"),
    ("preview.pdf.failed", "Não foi possível gravar o arquivo PDF (%1)."),
    ("preview.print.none", "Nenhuma impressora está instalada."),
    ("preview.print.sent", "Relatório enviado à impressora."),
    ("print.title", "Imprimir"),
    ("print.printer", "Impressora:"),
    ("print.default", "(padrão)"),
    ("print.copies", "Cópias:"),
    ("print.pages", "Páginas:"),
    ("print.pages.of", "de %1 (vazio: todas)"),
    ("print.ok", "Imprimir"),
    ("print.cancel", "Cancelar"),
    ("print.choose", "Escolha uma impressora."),
    ("print.copies.range", "Informe de 1 a 999 cópias."),
    ("print.pages.format", "Informe as páginas como 1-3,5."),
    ("print.no.server",
     "Não foi possível falar com o serviço de impressão (CUPS). Verifique se ele está instalado e em execução."),
    ("print.no.default", "Nenhuma impressora padrão está definida."),
    ("print.refused", "A impressora \"%1\" recusou o trabalho: %2"),
    ("print.failed", "Não foi possível enviar o relatório à impressora: %1"),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "fintaro", "Relatórios")
    with open(os.path.join(folder, "Logo.jpg"), "wb") as f:
        f.write(jpeg(250, 100, logo_pixel))
    with open(os.path.join(folder, "brazil.frc"), "w", encoding="utf-8", newline="\n") as f:
        f.write("# Textos do motor de relatórios: português do Brasil.\n")
        f.write("# Uma linha por texto: chave=texto; %1 e %2 recebem os valores.\n")
        for key, text in LANGUAGE:
            f.write(f"{key}={text}\n")


if __name__ == "__main__":
    main()
