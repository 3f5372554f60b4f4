#!/usr/bin/env python3
"""Draws the two pictures of the bundled manual and writes them as indexed
PNG files: logo.png (16 colours, the title picture) and screen.png (two
colours, a sketch of the viewer's screen). Run it again after changing the
drawings; the PNG files are kept in the repository beside it."""
import os
import struct
import zlib

# The 16 colours of the 16-colour graphics modes.
PALETTE16 = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
             0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]

# A 5 x 7 font for the few letters the pictures need.
FONT = {
    'T': ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    'A': [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    'M': ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    'B': ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    'O': [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
}


class Canvas:
    def __init__(self, width, height, colour=0):
        self.width, self.height = width, height
        self.px = [[colour] * width for _ in range(height)]

    def box(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(self.height, y1 + 1)):
            for x in range(max(0, x0), min(self.width, x1 + 1)):
                self.px[y][x] = colour

    def frame(self, x0, y0, x1, y1, colour, thick=1):
        self.box(x0, y0, x1, y0 + thick - 1, colour)
        self.box(x0, y1 - thick + 1, x1, y1, colour)
        self.box(x0, y0, x0 + thick - 1, y1, colour)
        self.box(x1 - thick + 1, y0, x1, y1, colour)

    def text(self, x, y, s, colour, scale):
        for ch in s:
            for row, bits in enumerate(FONT[ch]):
                for col, bit in enumerate(bits):
                    if bit == '#':
                        self.box(x + col * scale, y + row * scale,
                                 x + col * scale + scale - 1, y + row * scale + scale - 1, colour)
            x += 6 * scale


def write_png(path, canvas, depth, palette):
    raw = bytearray()
    for row in canvas.px:
        raw.append(0)  # no filter
        acc, nbits = 0, 0
        for v in row:
            acc = (acc << depth) | v
            nbits += depth
            if nbits == 8:
                raw.append(acc)
                acc, nbits = 0, 0
        if nbits:
            raw.append(acc << (8 - nbits))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    plte = b"".join(struct.pack(">I", c)[1:] for c in palette)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", canvas.width, canvas.height, depth, 3, 0, 0, 0))
    png += chunk(b"PLTE", plte)
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def logo():
    c = Canvas(320, 120, 1)            # blue ground
    c.frame(0, 0, 319, 119, 11, 3)     # light cyan frame
    c.frame(6, 6, 313, 113, 3, 1)      # cyan inner line
    c.text(37, 23, "TAMBO", 8, 9)      # dark grey shadow
    c.text(33, 19, "TAMBO", 14, 9)     # yellow letters
    for i, colour in enumerate([12, 14, 10, 11, 9, 13]):
        c.box(33 + i * 43, 92, 33 + i * 43 + 38, 99, colour)
    return c


def screen():
    c = Canvas(320, 160, 0)
    c.frame(0, 0, 319, 159, 1)                 # the screen
    c.box(0, 0, 319, 9, 1)                     # menu bar
    for x in (8, 48, 104, 144):                # menu titles (dark gaps)
        c.box(x, 3, x + 28, 6, 0)
    c.box(250, 3, 300, 6, 0)                   # short name
    c.frame(0, 10, 319, 149, 1)                # window frame
    c.box(120, 10, 200, 13, 1)                 # title in the frame
    c.frame(298, 10, 319, 149, 1)              # scroll bar
    c.box(302, 40, 315, 60, 1)                 # thumb
    for i, y in enumerate(range(20, 140, 10)):  # text lines
        width = 200 + (i * 37) % 80
        c.box(10, y, 10 + width, y + 3, 1)
    c.frame(40, 48, 100, 55, 1)                # the link cursor
    c.box(0, 150, 319, 159, 1)                 # button bar
    for x in range(30, 310, 36):               # button separators
        c.box(x, 150, x + 1, 159, 0)
    return c


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    write_png(os.path.join(here, "logo.png"), logo(), 4, PALETTE16)
    write_png(os.path.join(here, "screen.png"), screen(), 1, [0x000000, 0xFFFFFF])


if __name__ == "__main__":
    main()
