"""Writes a Windows icon file holding one picture, from a BMP with a 40-byte information
header (any depth up to 32 bits, uncompressed): the icon keeps the picture's pixels and
palette as they are and shows every pixel (an empty transparency mask).
Usage: ico.py PICTURE.bmp OUT.ico"""
import struct
import sys


def main(src, out):
    data = open(src, "rb").read()
    if data[:2] != b"BM" or len(data) < 54:
        sys.exit(f"{src}: not a BMP")
    offset = struct.unpack_from("<I", data, 10)[0]
    size, width, height, planes, bits, compression = struct.unpack_from("<IiiHHI", data, 14)
    if size != 40 or compression != 0 or not 0 < width <= 256 or not 0 < height <= 256:
        sys.exit(f"{src}: an uncompressed BMP of up to 256 x 256 with a 40-byte header is needed")
    colours = struct.unpack_from("<I", data, 46)[0] or (1 << bits if bits <= 8 else 0)
    tables = data[14 + 40:offset]
    row = (width * bits + 31) // 32 * 4
    pixels = data[offset:offset + row * height]
    mask = bytes((width + 31) // 32 * 4 * height)
    # In an icon the height counts the colour rows and the mask's.
    header = bytearray(data[14:14 + 40])
    struct.pack_into("<i", header, 8, 2 * height)
    struct.pack_into("<I", header, 20, 0)
    image = bytes(header) + tables + pixels + mask
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, colours if colours < 256 else 0,
                        0, 1, bits, len(image), 6 + 16)
    with open(out, "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, 1) + entry + image)


if __name__ == "__main__":
    main(*sys.argv[1:])
