#!/usr/bin/env python3
"""Draw the program's pictures as uncompressed 24-bit BMP files.

    python3 tools/genpics.py            write data/*.bmp and app/res/*.bmp
    python3 tools/genpics.py --check    regenerate into a temp folder and
                                        compare byte for byte (exit 1 on a
                                        difference)
    python3 tools/genpics.py --out DIR  write under DIR instead of the repo

Only + - * / and sqrt are used on floats, so the bytes are the same on every
machine with IEEE doubles.
"""

import argparse
import filecmp
import os
import struct
import sys
import tempfile
from math import sqrt

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)


# ---------------------------------------------------------------- BMP output

def bmp_bytes(pixels, bits=24):
    """pixels[y][x] = (r, g, b), y = 0 at the top; 24 bits a pixel, or 4 with a
    16-colour table (at most 16 colours)."""
    if bits == 4:
        return bmp16_bytes(pixels)
    height, width = len(pixels), len(pixels[0])
    stride = (width * 3 + 3) & ~3
    size = stride * height
    out = bytearray()
    out += struct.pack('<2sIHHI', b'BM', 14 + 40 + size, 0, 0, 14 + 40)
    out += struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, size,
                       2835, 2835, 0, 0)
    pad = bytes(stride - width * 3)
    for row in reversed(pixels):  # BMP rows run bottom-up
        for r, g, b in row:
            out += bytes((b, g, r))
        out += pad
    return bytes(out)


def bmp16_bytes(pixels):
    height, width = len(pixels), len(pixels[0])
    colours = sorted({p for row in pixels for p in row})
    assert len(colours) <= 16, 'more than 16 colours'
    table = colours + [(0, 0, 0)] * (16 - len(colours))
    stride = ((width * 4 + 31) // 32) * 4
    size = stride * height
    offset = 14 + 40 + 16 * 4
    out = bytearray()
    out += struct.pack('<2sIHHI', b'BM', offset + size, 0, 0, offset)
    out += struct.pack('<IiiHHIIiiII', 40, width, height, 1, 4, 0, size, 2835, 2835, 16, 0)
    for r, g, b in table:
        out += bytes((b, g, r, 0))
    for row in reversed(pixels):  # BMP rows run bottom-up
        line = bytearray(stride)
        for x, p in enumerate(row):
            line[x // 2] |= table.index(p) << (0 if x % 2 else 4)
        out += line
    return bytes(out)


def canvas(width, height, colour):
    return [[colour] * width for _ in range(height)]


# ------------------------------------------------- supersampled piece shapes

SS = 8          # subsamples per pixel along each axis
SIZE = 48       # piece square
LINE = 1.5      # contour width in pixels


class Grid:
    """A square of size*SS subsamples. Shapes are given in the units of a
    48-pixel square; scale maps them onto a smaller picture (the icon)."""

    def __init__(self, size=SIZE, scale=1.0):
        self.n = size * SS
        self.scale = scale  # shape units -> pixels

    def rows(self):
        for j in range(self.n):
            yield j, (j + 0.5) / SS / self.scale

    def span(self, region, j, xa, xb):
        """Set subsamples of row j whose centres lie in [xa, xb)."""
        k = self.scale * SS
        i0 = max(0, _ceil(xa * k - 0.5))
        i1 = min(self.n, _ceil(xb * k - 0.5))
        base = j * self.n
        for i in range(i0, i1):
            region[base + i] = 1

    def polygon(self, pts):
        region = bytearray(self.n * self.n)
        edges = list(zip(pts, pts[1:] + pts[:1]))
        for j, y in self.rows():
            xs = []
            for (x0, y0), (x1, y1) in edges:
                if (y0 <= y) != (y1 <= y):  # even-odd crossing
                    xs.append(x0 + (y - y0) * (x1 - x0) / (y1 - y0))
            xs.sort()
            for a, b in zip(xs[::2], xs[1::2]):
                self.span(region, j, a, b)
        return region

    def ellipse(self, cx, cy, rx, ry):
        region = bytearray(self.n * self.n)
        for j, y in self.rows():
            d = (y - cy) / ry
            if d * d < 1.0:
                h = rx * sqrt(1.0 - d * d)
                self.span(region, j, cx - h, cx + h)
        return region

    def stroke(self, pts, width):
        """Subsamples within width/2 of the polyline pts."""
        region = bytearray(self.n * self.n)
        r = width / 2
        segs = list(zip(pts, pts[1:])) or [(pts[0], pts[0])]
        for j, y in self.rows():
            for i in range(self.n):
                x = (i + 0.5) / SS / self.scale
                for (x0, y0), (x1, y1) in segs:
                    if _seg_dist2(x, y, x0, y0, x1, y1) <= r * r:
                        region[j * self.n + i] = 1
                        break
        return region


def _ceil(v):
    i = int(v)
    return i + 1 if v > i else i


def _seg_dist2(x, y, x0, y0, x1, y1):
    dx, dy = x1 - x0, y1 - y0
    ll = dx * dx + dy * dy
    t = 0.0 if ll == 0 else max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / ll))
    px, py = x0 + t * dx - x, y0 + t * dy - y
    return px * px + py * py


def inner_distance(region, n):
    """Chamfer distance (in subsamples) from each inside cell to the outside."""
    big = float(n * 4)
    d = [big if v else 0.0 for v in region]
    diag = 1.4142135623730951
    for j in range(n):
        for i in range(n):
            k = j * n + i
            if d[k]:
                best = d[k]
                for di, dj, w in ((-1, 0, 1.0), (0, -1, 1.0), (-1, -1, diag), (1, -1, diag)):
                    ii, jj = i + di, j + dj
                    v = d[jj * n + ii] + w if 0 <= ii < n and 0 <= jj < n else w
                    if v < best:
                        best = v
                d[k] = best
    for j in range(n - 1, -1, -1):
        for i in range(n - 1, -1, -1):
            k = j * n + i
            if d[k]:
                best = d[k]
                for di, dj, w in ((1, 0, 1.0), (0, 1, 1.0), (1, 1, diag), (-1, 1, diag)):
                    ii, jj = i + di, j + dj
                    v = d[jj * n + ii] + w if 0 <= ii < n and 0 <= jj < n else w
                    if v < best:
                        best = v
                d[k] = best
    return d


def cubic(p0, p1, p2, p3, steps=12):
    """Points of a cubic Bezier curve after p0, up to and including p3."""
    out = []
    for s in range(1, steps + 1):
        t = s / steps
        u = 1 - t
        a, b, c, e = u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t
        out.append((a * p0[0] + b * p1[0] + c * p2[0] + e * p3[0],
                    a * p0[1] + b * p1[1] + c * p2[1] + e * p3[1]))
    return out


def path(*items):
    """A point list from points and ('c', c1, c2, end) curve steps."""
    pts = []
    for it in items:
        if it[0] == 'c':
            pts += cubic(pts[-1], it[1], it[2], it[3])
        else:
            pts.append(it)
    return pts


def mirror(right, cx=24.0):
    """Symmetric outline from its right half given top to bottom as (dx, y)."""
    rhs = [(cx + dx, y) for dx, y in right]
    lhs = [(cx - dx, y) for dx, y in reversed(right)]
    return rhs + lhs


def slab(top, bottom, half, cx=24.0):
    return [(cx - half, top), (cx + half, top), (cx + half, bottom), (cx - half, bottom)]


def plinth(cx=24.0):
    """The wide rounded foot shared by most pieces."""
    return mirror([(11.0, 38.5), (12.5, 39.5), (13.0, 41.0), (13.0, 43.5)], cx)


# Each piece is a list of parts painted back to front, like strokes on paper:
# ('body', shape) is filled and gets a contour on its inner edge, ('line',
# shape) is painted in the contour colour. Overlaps thus show as drawn lines.

def piece_shapes():
    P = {}
    P['T'] = [  # pawn
        ('body', ('poly', mirror(path((3.6, 22.0), ('c', (4.0, 29.0), (6.0, 34.0), (9.5, 37.5)),
                                      (9.5, 39.0))))),
        ('body', ('poly', plinth())),
        ('body', ('ellipse', 24.0, 23.0, 6.8, 2.4)),
        ('body', ('ellipse', 24.0, 15.2, 6.3, 6.3)),
    ]
    P['L'] = [  # rook
        ('body', ('poly', mirror([(7.5, 16.0), (8.5, 33.0), (10.5, 39.0)]))),
        ('body', ('poly', plinth())),
        ('body', ('poly', [(13.5, 14.5), (13.5, 5.0), (18.5, 5.0), (18.5, 9.0), (21.5, 9.0),
                           (21.5, 5.0), (26.5, 5.0), (26.5, 9.0), (29.5, 9.0), (29.5, 5.0),
                           (34.5, 5.0), (34.5, 14.5)])),
        ('body', ('poly', slab(13.0, 17.5, 10.5))),
    ]
    P['E'] = [  # bishop
        ('body', ('poly', mirror([(5.5, 33.0), (9.0, 39.5)]))),
        ('body', ('poly', plinth())),
        ('body', ('poly', mirror(path((0.0, 9.5), ('c', (5.0, 12.5), (9.0, 18.0), (9.0, 24.0)),
                                      ('c', (9.0, 28.5), (7.5, 31.0), (6.0, 33.0)))))),
        ('body', ('ellipse', 24.0, 33.5, 8.5, 2.4)),
        ('body', ('ellipse', 24.0, 7.0, 2.8, 2.8)),
        ('line', ('stroke', [(29.2, 14.0), (23.5, 21.0)], 1.8)),
    ]
    balls = ((8.0, 14.0), (16.0, 11.0), (24.0, 9.5), (32.0, 11.0), (40.0, 14.0))
    crown = [(12.5, 39.0)]
    for n, (x, y) in enumerate(balls):
        crown += [(x - 1.4, y + 1.0), (x + 1.4, y + 1.0)]
        if n < 4:  # valley between two points
            crown.append(((x + balls[n + 1][0]) / 2, 23.0 if n in (1, 2) else 24.5))
    crown.append((35.5, 39.0))
    P['Q'] = [  # queen
        ('body', ('poly', crown)),
        ('body', ('ellipse', 24.0, 35.3, 10.6, 2.2)),
        ('body', ('poly', plinth())),
    ] + [('body', ('ellipse', x, y, 2.7, 2.7)) for x, y in balls]
    P['K'] = [  # king
        ('body', ('poly', [(22.2, 14.0), (22.2, 8.8), (18.6, 8.8), (18.6, 5.2), (22.2, 5.2),
                           (22.2, 3.0), (25.8, 3.0), (25.8, 5.2), (29.4, 5.2), (29.4, 8.8),
                           (25.8, 8.8), (25.8, 14.0)])),
        ('body', ('poly', mirror(path((5.5, 20.0),
                                      ('c', (6.0, 27.0), (8.0, 33.0), (11.0, 39.0)))))),
        ('body', ('poly', plinth())),
        ('body', ('poly', mirror(path((10.0, 12.5),
                                      ('c', (9.0, 15.5), (7.5, 18.0), (6.2, 20.5)))))),
        ('body', ('ellipse', 24.0, 12.5, 10.0, 2.2)),
        ('body', ('ellipse', 24.0, 21.0, 8.0, 2.3)),
    ]
    P['H'] = [  # knight, facing left
        ('body', ('poly', path(
            (37.0, 39.0),
            ('c', (40.0, 30.0), (39.0, 18.0), (33.5, 12.0)),
            (30.0, 8.5), (28.2, 6.8), (26.5, 3.0), (24.2, 7.6),
            ('c', (19.0, 8.2), (15.0, 11.0), (12.0, 16.5)),
            ('c', (10.0, 20.5), (7.5, 24.0), (7.2, 27.0)),
            (8.4, 29.8), (12.5, 30.4), (15.5, 28.6), (18.8, 26.4),
            ('c', (19.5, 31.0), (16.0, 34.5), (14.0, 39.0))))),
        ('body', ('poly', plinth(25.0))),
        ('line', ('ellipse', 19.0, 14.6, 1.7, 1.3)),
        ('line', ('ellipse', 10.6, 24.3, 1.0, 1.0)),
        ('line', ('stroke', [(7.8, 27.8), (11.6, 27.4)], 1.2)),
        ('line', ('stroke', path((31.0, 11.0), ('c', (35.5, 16.0), (36.8, 24.0), (35.2, 33.0))),
                  1.2)),
    ]
    return P


def rasterise(parts, grid):
    """Label subsamples: 0 outside, 1 fill, 2 contour."""
    n = grid.n
    labels = bytearray(n * n)
    for style, shape in parts:
        kind = shape[0]
        if kind == 'poly':
            region = grid.polygon(shape[1])
        elif kind == 'ellipse':
            region = grid.ellipse(*shape[1:])
        else:
            region = grid.stroke(*shape[1:])
        if style == 'line':
            for k, v in enumerate(region):
                if v:
                    labels[k] = 2
            continue
        dist = inner_distance(region, n)
        width = LINE * SS * grid.scale
        for k, v in enumerate(region):
            if v:
                labels[k] = 2 if dist[k] < width else 1
    return labels


def downsample(labels, size):
    """Per pixel: (covered subsamples, fill subsamples)."""
    n = size * SS
    out = []
    for y in range(size):
        row = []
        for x in range(size):
            cov = fill = 0
            for j in range(y * SS, y * SS + SS):
                base = j * n + x * SS
                for v in labels[base:base + SS]:
                    if v:
                        cov += 1
                        if v == 1:
                            fill += 1
            row.append((cov, fill))
        out.append(row)
    return out


WHITE_PIECE = ((250, 250, 245), (30, 30, 30))   # fill, contour
BLACK_PIECE = ((40, 40, 40), (200, 200, 200))


def piece_pictures(cells):
    """Mask and the two sprites from one coverage table."""
    full = SS * SS
    mask = [[BLACK if 2 * cov >= full else WHITE for cov, _ in row] for row in cells]

    def sprite(colours):
        fill, line = colours
        pic = []
        for mrow, crow in zip(mask, cells):
            out = []
            for m, (_, f) in zip(mrow, crow):
                if m == WHITE:
                    out.append(BLACK)
                else:  # outside subsamples count as contour, so edges stay crisp
                    out.append(tuple((line[c] * (full - f) + fill[c] * f + full // 2) // full
                                     for c in range(3)))
            pic.append(out)
        return pic

    return mask, sprite(WHITE_PIECE), sprite(BLACK_PIECE)


# ------------------------------------------------------------------- board

LIGHT = (255, 231, 145)
DARK = (212, 149, 92)

# 5 x 8 glyphs; drawn one pixel bolder, 6 x 8.
FONT = {
    'A': '.###.|#...#|#...#|#...#|#####|#...#|#...#|#...#',
    'B': '####.|#...#|#...#|####.|#...#|#...#|#...#|####.',
    'C': '.###.|#...#|#....|#....|#....|#....|#...#|.###.',
    'D': '###..|#..#.|#...#|#...#|#...#|#...#|#..#.|###..',
    'E': '#####|#....|#....|####.|#....|#....|#....|#####',
    'F': '#####|#....|#....|####.|#....|#....|#....|#....',
    'G': '.###.|#...#|#....|#....|#..##|#...#|#...#|.###.',
    'H': '#...#|#...#|#...#|#####|#...#|#...#|#...#|#...#',
    '1': '..#..|.##..|#.#..|..#..|..#..|..#..|..#..|#####',
    '2': '.###.|#...#|....#|...#.|..#..|.#...|#....|#####',
    '3': '.###.|#...#|....#|..##.|....#|....#|#...#|.###.',
    '4': '...#.|..##.|.#.#.|#..#.|#####|...#.|...#.|...#.',
    '5': '#####|#....|####.|....#|....#|....#|#...#|.###.',
    '6': '..##.|.#...|#....|####.|#...#|#...#|#...#|.###.',
    '7': '#####|....#|...#.|..#..|.#...|.#...|.#...|.#...',
    '8': '.###.|#...#|#...#|.###.|#...#|#...#|#...#|.###.',
}
GLYPH_W, GLYPH_H = 6, 8


def glyph(pic, ch, left, top):
    rows = FONT[ch].split('|')
    for y, row in enumerate(rows):
        for x in range(GLYPH_W):
            if (x < 5 and row[x] == '#') or (x > 0 and row[x - 1] == '#'):
                pic[top + y][left + x] = WHITE


def square_left(f):
    return 401 - 48 * f


def square_top(r):
    return 48 * r - 32


def empty_board():
    pic = canvas(417, 417, BLACK)
    for f in range(1, 9):
        for r in range(1, 9):
            colour = DARK if (f + r) % 2 == 0 else LIGHT  # a1 dark
            for y in range(square_top(r), square_top(r) + 48):
                pic[y][square_left(f):square_left(f) + 48] = [colour] * 48
    for f in range(1, 9):
        x = square_left(f) + 24 - GLYPH_W // 2
        glyph(pic, 'ABCDEFGH'[f - 1], x, 4)       # frame rows 0..15
        glyph(pic, 'ABCDEFGH'[f - 1], x, 404)     # frame rows 400..416
    for r in range(1, 9):
        y = square_top(r) + 24 - GLYPH_H // 2
        glyph(pic, str(r), 5, y)                  # frame columns 0..16
        glyph(pic, str(r), 406, y)                # frame columns 401..416
    return pic


# ----------------------------------------------------------------- buttons

GREY = (192, 192, 192)


def triangle(pic, left, tip_x, tip_y=16, half=12):
    """Filled right-pointing triangle: (x, y) is inside when
    left <= x <= tip_x and |y - tip_y| * (tip_x - left) <= half * (tip_x - x)."""
    for y in range(len(pic)):
        for x in range(left, tip_x + 1):
            if abs(y - tip_y) * (tip_x - left) <= half * (tip_x - x):
                pic[y][x] = BLACK


def box(pic, x0, x1, y0, y1, colour=BLACK):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            pic[y][x] = colour


def button(kind):
    pic = canvas(33, 33, GREY)
    if kind == 'play':
        triangle(pic, 10, 22)
    elif kind == 'pause':
        box(pic, 8, 12, 4, 27)
        box(pic, 18, 22, 4, 27)
    elif kind == 'stop':
        box(pic, 4, 28, 4, 28)
    elif kind == 'step':
        box(pic, 8, 11, 4, 28)
        triangle(pic, 15, 27)
    return pic


def pixel_art(rows, palette):
    return [[palette[ch] for ch in row] for row in rows]


FACE = (236, 233, 216)

OPEN_ART = [  # 18 x 16: folder, arrow going down into it
    '..........BBBB....',
    '..........BbbB....',
    '..........BbbB....',
    '.kkkk.....BbbB....',
    'kYYYYk....BbbB....',
    'kYYYYYkBbbbbbbbbB.',
    'kYYYYYYYBbbbbbbBk.',
    'kYYYYYYYYBbbbbBYk.',
    'kYkkkkkkkkBbbBkkkk',
    'kYkyyyyyyyyBByyyyk',
    'kYkyyyyyyyyyyyyyyk',
    'kkyyyyyyyyyyyyyyk.',
    'kkyyyyyyyyyyyyyyk.',
    'kkyyyyyyyyyyyyyk..',
    'kkkkkkkkkkkkkkkk..',
    '..................',
]
OPEN_PALETTE = {'.': FACE, 'k': (96, 72, 0), 'Y': (255, 236, 140), 'y': (240, 200, 40),
                'B': (0, 0, 128), 'b': (40, 100, 255)}

def icon():
    """32 x 32, stored with 16 colours: a board of 4-pixel squares under a knight."""
    pic = canvas(32, 32, LIGHT)
    for y in range(32):
        for x in range(32):
            if (x // 4 + y // 4) % 2:
                pic[y][x] = DARK
    grid = Grid(32, scale=32 / 48)
    labels = rasterise(piece_shapes()['H'], grid)
    full = SS * SS
    for y, row in enumerate(downsample(labels, 32)):
        for x, (cov, fill) in enumerate(row):
            if 2 * cov >= full:
                pic[y][x] = WHITE if 2 * fill >= full else BLACK
    return pic


# ------------------------------------------------------------------ output


def all_pictures():
    """(relative path, pixels) for every generated file."""
    out = []
    grid = Grid()
    for kind, parts in piece_shapes().items():
        mask, white, black = piece_pictures(downsample(rasterise(parts, grid), SIZE))
        out += [('data/%sM.bmp' % kind, mask), ('data/W%s.bmp' % kind, white),
                ('data/B%s.bmp' % kind, black)]
    board = empty_board()
    out.append(('data/EmptyDesk.bmp', board))
    out.append(('app/res/initial-board.bmp', board))
    for name in ('play', 'pause', 'stop', 'step'):
        out.append(('app/res/%s.bmp' % name, button(name)))
    out.append(('app/res/open.bmp', pixel_art(OPEN_ART, OPEN_PALETTE)))
    out.append(('app/res/icon.bmp', icon(), 4))
    return out


def write_all(root):
    names = []
    for rel, pixels, *bits in all_pictures():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as fh:
            fh.write(bmp_bytes(pixels, *bits))
        names.append(rel)
    return names


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--check', action='store_true',
                    help='compare a fresh generation with the committed files')
    ap.add_argument('--out', default=ROOT, help='root folder to write under')
    args = ap.parse_args()
    if not args.check:
        for rel in write_all(args.out):
            print(rel)
        return 0
    with tempfile.TemporaryDirectory() as tmp:
        bad = [rel for rel in write_all(tmp)
               if not os.path.exists(os.path.join(args.out, rel))
               or not filecmp.cmp(os.path.join(tmp, rel), os.path.join(args.out, rel),
                                  shallow=False)]
    for rel in bad:
        print('differs: %s' % rel)
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
