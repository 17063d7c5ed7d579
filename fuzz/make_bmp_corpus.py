#!/usr/bin/env python3
"""Writes the tiny hand-made BMP seeds of fuzz-bmp into corpus/bmp/.

Each file is valid and small, one per pixel format or layout the loader must
take: 1/4/8/16/24/32 bits, RLE8, RLE4, bit masks, top-down rows, the old
12-byte header and a short colour table. Run it again after changing it.
"""
import os
import struct
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "bmp")

BI_RGB, BI_RLE8, BI_RLE4, BI_BITFIELDS = 0, 1, 2, 3


def stride(width, bits):
    return (width * bits + 31) // 32 * 4


def pack_rows(rows, width, bits):
    """rows: lists of pixel values (indices or packed ints), bottom row first."""
    out = b""
    for row in rows:
        if bits == 24:
            line = b"".join(struct.pack("<BBB", p & 255, (p >> 8) & 255, (p >> 16) & 255) for p in row)
        elif bits == 32:
            line = b"".join(struct.pack("<I", p) for p in row)
        elif bits == 16:
            line = b"".join(struct.pack("<H", p) for p in row)
        else:
            acc, n, line = 0, 0, b""
            for p in row:
                acc = (acc << bits) | p
                n += bits
                if n == 8:
                    line += bytes([acc])
                    acc, n = 0, 0
            if n:
                line += bytes([acc << (8 - n)])
        out += line.ljust(stride(width, bits), b"\0")
    return out


def palette(count, entry=4):
    cols = [((i * 53) & 255, (i * 97) & 255, (i * 151) & 255) for i in range(count)]
    return b"".join(bytes([b, g, r]) + (b"\0" if entry == 4 else b"") for r, g, b in cols)


def bmp(width, height, bits, pixels, compression=BI_RGB, colours=0, table=b"",
        masks=b"", header=40):
    if header == 12:
        info = struct.pack("<IHHHH", 12, width, height, 1, bits)
    else:
        info = struct.pack("<IiiHHIIiiII", header, width, height, 1, bits, compression,
                           len(pixels), 2835, 2835, colours, 0)
        if header > 40:
            info += masks.ljust(header - 40, b"\0")
            masks = b""
    off = 14 + len(info) + len(masks) + len(table)
    head = struct.pack("<2sIHHI", b"BM", off + len(pixels), 0, 0, off)
    return head + info + masks + table + pixels


def seeds():
    yield "1bit-9x2.bmp", bmp(9, 2, 1, pack_rows([[i & 1 for i in range(9)], [1] * 9], 9, 1),
                              table=palette(2))
    yield "4bit-3x3.bmp", bmp(3, 3, 4, pack_rows([[0, 5, 15], [1, 2, 3], [15, 14, 13]], 3, 4),
                              table=palette(16))
    yield "8bit-5x4.bmp", bmp(5, 4, 8, pack_rows([[i * 7 + y for i in range(5)] for y in range(4)], 5, 8),
                              table=palette(256))
    # Three colours used: the table is shorter than 256 entries.
    yield "8bit-short-table.bmp", bmp(2, 2, 8, pack_rows([[0, 1], [2, 0]], 2, 8), colours=3,
                                      table=palette(3))
    yield "16bit-555-2x2.bmp", bmp(2, 2, 16, pack_rows([[0x7C00, 0x03E0], [0x001F, 0x7FFF]], 2, 16))
    yield "16bit-565-masks.bmp", bmp(3, 1, 16, pack_rows([[0xF800, 0x07E0, 0x001F]], 3, 16),
                                     compression=BI_BITFIELDS,
                                     masks=struct.pack("<III", 0xF800, 0x07E0, 0x001F))
    yield "24bit-3x2.bmp", bmp(3, 2, 24, pack_rows([[0xFF0000, 0x00FF00, 0x0000FF], [0, 0x808080, 0xFFFFFF]], 3, 24))
    yield "24bit-top-down.bmp", bmp(2, -3, 24, pack_rows([[0xFF0000, 0], [0x00FF00, 0], [0x0000FF, 0]], 2, 24))
    yield "32bit-2x2.bmp", bmp(2, 2, 32, pack_rows([[0x00112233, 0x00445566], [0x00778899, 0x00AABBCC]], 2, 32))
    yield "32bit-masks.bmp", bmp(2, 1, 32, pack_rows([[0x11223344, 0x55667788]], 2, 32),
                                 compression=BI_BITFIELDS,
                                 masks=struct.pack("<III", 0xFF0000, 0x00FF00, 0x0000FF))
    # Version 5 header with an alpha mask: the loader drops the alpha.
    yield "32bit-v5-alpha.bmp", bmp(2, 2, 32, pack_rows([[0x80FF0000, 0x00FF00FF], [0xFF00FF00, 0x400000FF]], 2, 32),
                                    compression=BI_BITFIELDS, header=124,
                                    masks=struct.pack("<IIII", 0xFF0000, 0xFF00, 0xFF, 0xFF000000))
    yield "8bit-os2-core.bmp", bmp(3, 2, 8, pack_rows([[0, 1, 2], [3, 4, 5]], 3, 8), header=12,
                                   table=palette(256, entry=3))
    # Runs, an absolute run with padding, a delta, end of line, end of bitmap.
    rle8 = bytes([4, 1, 0, 0,
                  0, 3, 2, 3, 4, 0, 1, 5, 0, 0,
                  0, 2, 1, 1, 2, 6,
                  0, 1])
    yield "rle8-4x4.bmp", bmp(4, 4, 8, rle8, compression=BI_RLE8, table=palette(256))
    rle4 = bytes([4, 0x12, 0, 0,
                  0, 3, 0x34, 0x50, 0, 0,
                  2, 0x77,
                  0, 1])
    yield "rle4-4x3.bmp", bmp(4, 3, 4, rle4, compression=BI_RLE4, table=palette(16))


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
