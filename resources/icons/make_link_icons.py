#!/usr/bin/env python3
"""Draws the serial monitor's two 24 x 24 status icons (our own artwork) as PNG files:
nm_adhoc.png (linked: two green stations joined by a line) and nm_no_connection.png (not
linked: two grey stations, the line broken by a red cross). Run: python3 make_link_icons.py"""
import struct
import zlib

SIZE = 24


def png(path, pixels):
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def blank():
    return [[(0, 0, 0, 0) for _ in range(SIZE)] for _ in range(SIZE)]


def disc(px, cx, cy, r, colour):
    for y in range(SIZE):
        for x in range(SIZE):
            if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                px[y][x] = colour


def line(px, x0, y0, x1, y1, colour, width=1.2):
    for y in range(SIZE):
        for x in range(SIZE):
            dx, dy = x1 - x0, y1 - y0
            t = max(0.0, min(1.0, ((x + 0.5 - x0) * dx + (y + 0.5 - y0) * dy) / (dx * dx + dy * dy)))
            if (x + 0.5 - x0 - t * dx) ** 2 + (y + 0.5 - y0 - t * dy) ** 2 <= width * width:
                px[y][x] = colour


def linked():
    px = blank()
    green, dark = (40, 170, 60, 255), (20, 90, 30, 255)
    line(px, 6, 17, 18, 7, dark)
    disc(px, 6, 17, 4.5, green)
    disc(px, 18, 7, 4.5, green)
    return px


def unlinked():
    px = blank()
    grey, red = (130, 130, 130, 255), (210, 30, 30, 255)
    line(px, 6, 17, 9, 14.5, grey)
    line(px, 15, 9.5, 18, 7, grey)
    disc(px, 6, 17, 4.5, grey)
    disc(px, 18, 7, 4.5, grey)
    line(px, 9, 9, 15, 15, red, 1.4)
    line(px, 15, 9, 9, 15, red, 1.4)
    return px


if __name__ == "__main__":
    png("nm_adhoc.png", linked())
    png("nm_no_connection.png", unlinked())
