#!/usr/bin/env python3
"""Regenerates the application icons from one source image.

    python3 icons/make_icons.py          # source.png -> icon-N.png, icon.png, icon.ico
    python3 icons/make_icons.py --draw   # first redraws source.png from the logo's geometry

The source is a 1024-pixel square RGBA PNG (the logo: a rounded square with a
violet-to-teal gradient and a white "V" of two strokes). Every size is an
area-weighted average of it, so the small sizes stay smooth without hinting.
Outputs are PNG with 8 bits per channel and alpha (colour type 6), as the
icon group of the Windows executable and the Linux backend expect. Pure
Python, no third-party modules, so it runs on any build machine.
"""
import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "source.png")
SIZES = (16, 24, 32, 48, 64, 128, 256)
MASTER = 1024


# ---- PNG reading and writing (colour type 6, 8 bits) ----------------------

def write_png(path, width, height, rgba):
    raw = bytearray()
    stride = width * 4
    for y in range(height):
        raw.append(0)  # filter: none
        raw += rgba[y * stride:(y + 1) * stride]

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)
    return png


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG file")
    pos, idat, header = 8, bytearray(), None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if (depth, colour, interlace) != (8, 6, 0):
        sys.exit(f"{path}: the source must be a non-interlaced 8-bit RGBA PNG")
    raw = zlib.decompress(bytes(idat))
    stride = width * 4
    out = bytearray(height * stride)
    prev = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - 4] if x >= 4 else 0
            b = prev[x]
            c = prev[x - 4] if x >= 4 else 0
            if kind == 1:
                line[x] = (line[x] + a) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + b) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[x] = (line[x] + pred) & 0xFF
        out[y * stride:(y + 1) * stride] = line
        prev = line
    return width, height, out


# ---- The logo's geometry, drawn once at the master size ---------------------

def draw_source(path):
    n = MASTER
    radius = n * 0.22
    top = (0x5B, 0x2E, 0xC8)     # violet
    bottom = (0x12, 0xB5, 0xA6)  # teal
    # The "V": two thick strokes from the upper corners to a point low in the middle.
    left_top, right_top, tip = (0.27 * n, 0.27 * n), (0.73 * n, 0.27 * n), (0.50 * n, 0.76 * n)
    half_width = 0.075 * n

    def seg_dist(px, py, a, b):
        ax, ay = a
        bx, by = b
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
        return math.hypot(px - (ax + t * dx), py - (ay + t * dy))

    rgba = bytearray(n * n * 4)
    for y in range(n):
        cy = y + 0.5
        mix = cy / n
        base = tuple(round(top[i] + (bottom[i] - top[i]) * mix) for i in range(3))
        for x in range(n):
            cx = x + 0.5
            # Inside the rounded square?
            qx = max(abs(cx - n / 2) - (n / 2 - radius), 0.0)
            qy = max(abs(cy - n / 2) - (n / 2 - radius), 0.0)
            if math.hypot(qx, qy) > radius:
                continue
            i = (y * n + x) * 4
            if seg_dist(cx, cy, left_top, tip) <= half_width or seg_dist(cx, cy, right_top, tip) <= half_width:
                rgba[i:i + 4] = b"\xff\xff\xff\xff"
            else:
                rgba[i:i + 4] = bytes((*base, 255))
    write_png(path, n, n, rgba)


# ---- Area-weighted downscaling with premultiplied alpha ---------------------

def weights(src, dst):
    scale = src / dst
    table = []
    for o in range(dst):
        lo, hi = o * scale, (o + 1) * scale
        row = []
        for s in range(int(lo), min(src, math.ceil(hi))):
            w = min(hi, s + 1) - max(lo, s)
            if w > 0:
                row.append((s, w / scale))
        table.append(row)
    return table


def resize(width, height, rgba, size):
    # Premultiply so transparent pixels add no colour to the edges.
    pre = [0.0] * (width * height * 4)
    for i in range(width * height):
        a = rgba[i * 4 + 3] / 255.0
        pre[i * 4] = rgba[i * 4] * a
        pre[i * 4 + 1] = rgba[i * 4 + 1] * a
        pre[i * 4 + 2] = rgba[i * 4 + 2] * a
        pre[i * 4 + 3] = rgba[i * 4 + 3]
    wx, wy = weights(width, size), weights(height, size)
    rows = []
    for y in range(height):
        base = y * width * 4
        line = [0.0] * (size * 4)
        for o, taps in enumerate(wx):
            r = g = b = a = 0.0
            for s, w in taps:
                j = base + s * 4
                r += pre[j] * w
                g += pre[j + 1] * w
                b += pre[j + 2] * w
                a += pre[j + 3] * w
            line[o * 4:o * 4 + 4] = (r, g, b, a)
        rows.append(line)
    out = bytearray(size * size * 4)
    for oy, taps in enumerate(wy):
        for ox in range(size):
            r = g = b = a = 0.0
            for s, w in taps:
                px = rows[s]
                r += px[ox * 4] * w
                g += px[ox * 4 + 1] * w
                b += px[ox * 4 + 2] * w
                a += px[ox * 4 + 3] * w
            i = (oy * size + ox) * 4
            if a > 0:
                out[i:i + 4] = bytes((min(255, round(r / (a / 255.0))), min(255, round(g / (a / 255.0))),
                                      min(255, round(b / (a / 255.0))), min(255, round(a))))
    return out


def write_ico(path, images):
    # Icon directory with PNG-compressed entries; 256 is stored as 0.
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b"", b""
    for size, png in images:
        dim = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(png), offset)
        blobs += png
        offset += len(png)
    with open(path, "wb") as f:
        f.write(header + entries + blobs)


def main():
    if "--draw" in sys.argv[1:]:
        draw_source(SOURCE)
    width, height, rgba = read_png(SOURCE)
    if width != height:
        sys.exit(f"{SOURCE}: the source image must be square")
    images = []
    for size in SIZES:
        png = write_png(os.path.join(HERE, f"icon-{size}.png"), size, size, resize(width, height, rgba, size))
        images.append((size, png))
    with open(os.path.join(HERE, "icon.png"), "wb") as f:
        f.write(dict(images)[256])
    write_ico(os.path.join(HERE, "icon.ico"), images)


if __name__ == "__main__":
    main()
