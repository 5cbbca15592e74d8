#!/usr/bin/env python3
"""Writes a plain 256 x 256 RGBA PNG for builds made before the real artwork
exists: a rounded square in the product's blue with a light "V" stroke."""
import struct
import sys
import zlib

SIZE = 256


def pixel(x, y):
    r = 40
    cx = min(max(x, r), SIZE - 1 - r)
    cy = min(max(y, r), SIZE - 1 - r)
    if (x - cx) ** 2 + (y - cy) ** 2 > r * r:
        return (0, 0, 0, 0)
    # Two strokes meeting at the bottom centre make the "V".
    u = (y - 60) / 140.0
    if 0.0 <= u <= 1.0:
        left = 64 + u * 64
        right = 192 - u * 64
        if abs(x - left) < 14 or abs(x - right) < 14:
            return (245, 248, 255, 255)
    return (38, 92, 180, 255)


def png(path):
    rows = b"".join(b"\x00" + bytes(c for x in range(SIZE) for c in pixel(x, y)) for y in range(SIZE))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    png(sys.argv[1])
