#!/usr/bin/env python3
"""Writes the desktop icons (hicolor sizes) and the Windows icon file from
app/res/icon.bmp by nearest-neighbour scaling, so the pixel-art knight stays sharp.

Usage: make_icons.py [OUTDIR]   (default: packaging/icons beside this script)
The PNGs and chessreplay.ico are committed; rerun this after changing the icon."""
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SOURCE = os.path.join(ROOT, "app", "res", "icon.bmp")
SIZES = (16, 32, 48, 64, 128, 256)
# The sizes Windows asks an icon file for: its lists, its menus and its large views.
ICO_SIZES = (16, 32, 48, 256)


def read_bmp(path):
    """Uncompressed BMP (1, 4, 8, 24 or 32 bpp) as rows of (r, g, b), top row first."""
    with open(path, "rb") as f:
        b = f.read()
    if b[:2] != b"BM":
        raise ValueError(f"{path}: not a BMP file")
    off, = struct.unpack_from("<I", b, 10)
    hsize, w, h, _planes, bpp, comp = struct.unpack_from("<IiiHHI", b, 14)
    if comp not in (0, 3) or bpp not in (1, 4, 8, 24, 32) or (comp == 3 and bpp != 32):
        raise ValueError(f"{path}: unsupported BMP ({bpp} bpp, compression {comp})")
    palette = []
    if bpp <= 8:
        count, = struct.unpack_from("<I", b, 46)
        count = count or (1 << bpp)
        base = 14 + hsize
        palette = [(b[base + 4 * i + 2], b[base + 4 * i + 1], b[base + 4 * i]) for i in range(count)]
    stride = (w * bpp + 31) // 32 * 4
    rows = []
    for y in range(abs(h)):
        src = (abs(h) - 1 - y) if h > 0 else y
        row = b[off + src * stride: off + (src + 1) * stride]
        if len(row) < stride:
            raise ValueError(f"{path}: truncated")
        if bpp >= 24:
            n = bpp // 8
            rows.append([(row[x * n + 2], row[x * n + 1], row[x * n]) for x in range(w)])
        else:
            per = 8 // bpp
            mask = (1 << bpp) - 1
            rows.append([palette[(row[x // per] >> (8 - bpp * (x % per + 1))) & mask] for x in range(w)])
    return rows


def scale(rows, size):
    """Nearest neighbour: target pixel x takes source pixel floor(x * w / size)."""
    h, w = len(rows), len(rows[0])
    return [[rows[y * h // size][x * w // size] for x in range(size)] for y in range(size)]


def png(rows):
    """8-bit RGB PNG; fixed compression level so reruns give identical bytes."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    h, w = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dib(rows):
    """An icon image as Windows' classic form: 32-bit BGRA rows bottom-up, then the
    AND mask (all clear: the picture is opaque), the header giving twice the height."""
    h, w = len(rows), len(rows[0])
    header = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(bytes((b, g, r, 255)) for row in reversed(rows) for r, g, b in row)
    mask = bytes((w + 31) // 32 * 4 * h)
    return header + colour + mask


def ico(rows):
    """The icon file: the 256-pixel image as PNG (as Windows Vista and later read it),
    the smaller ones as DIBs, which every Windows and Wine read."""
    images = [(size, png(scale(rows, size)) if size == 256 else dib(scale(rows, size)))
              for size in ICO_SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def main(argv):
    out = argv[1] if len(argv) > 1 else os.path.join(HERE, "icons")
    os.makedirs(out, exist_ok=True)
    rows = read_bmp(SOURCE)
    for size in SIZES:
        with open(os.path.join(out, f"chessreplay-{size}.png"), "wb") as f:
            f.write(png(scale(rows, size)))
    with open(os.path.join(out, "chessreplay.ico"), "wb") as f:
        f.write(ico(rows))


if __name__ == "__main__":
    main(sys.argv)
