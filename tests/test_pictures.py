#!/usr/bin/env python3
"""Checks the generated pictures: python3 tests/test_pictures.py"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GENPICS = os.path.join(ROOT, 'tools', 'genpics.py')

BLACK, WHITE = (0, 0, 0), (255, 255, 255)
LIGHT, DARK = (255, 231, 145), (212, 149, 92)
GREY, FACE = (192, 192, 192), (236, 233, 216)
KINDS = 'KQLEHT'  # king, queen, rook, bishop, knight, pawn


def read_bmp(rel):
    """Pixels [y][x] = (r, g, b), y = 0 at the top, of an uncompressed 24-bit BMP."""
    with open(os.path.join(ROOT, rel), 'rb') as fh:
        data = fh.read()
    magic, file_size, _, _, offset = struct.unpack_from('<2sIHHI', data, 0)
    hsize, w, h, planes, bpp, comp, img_size = struct.unpack_from('<IiiHHII', data, 14)
    stride = (w * 3 + 3) & ~3
    assert (magic, hsize, planes, bpp, comp, offset) == (b'BM', 40, 1, 24, 0, 54), rel
    assert h > 0 and img_size == stride * h and file_size == len(data) == 54 + img_size, rel
    rows = []
    for y in range(h):
        base = offset + (h - 1 - y) * stride  # bottom-up
        rows.append([(data[base + 3 * x + 2], data[base + 3 * x + 1], data[base + 3 * x])
                     for x in range(w)])
    return rows


def size(pic):
    return len(pic[0]), len(pic)


def square(f, r):
    """Left and top of square (file 1..8 = a..h, rank 1..8)."""
    return 401 - 48 * f, 48 * r - 32


class Pieces(unittest.TestCase):
    def setUp(self):
        self.masks = {k: read_bmp('data/%sM.bmp' % k) for k in KINDS}
        self.sprites = {c + k: read_bmp('data/%s%s.bmp' % (c, k)) for c in 'WB' for k in KINDS}

    def test_sizes(self):
        for name, pic in list(self.masks.items()) + list(self.sprites.items()):
            self.assertEqual(size(pic), (48, 48), name)

    def test_masks_are_black_white_with_margin_and_sane_coverage(self):
        for k, mask in self.masks.items():
            colours = {p for row in mask for p in row}
            self.assertLessEqual(colours, {BLACK, WHITE}, k)
            covered = sum(p == BLACK for row in mask for p in row) / 48 ** 2
            self.assertTrue(0.15 <= covered <= 0.70, (k, covered))
            edge = mask[:2] + mask[-2:] + [row[:2] + row[-2:] for row in mask]
            self.assertNotIn(BLACK, [p for row in edge for p in row], k)

    def test_sprites_fit_the_shared_mask_exactly(self):
        # Both colours of a kind are drawn through one mask, so each sprite
        # must be black outside it and never pure black inside it.
        for name, sprite in self.sprites.items():
            mask = self.masks[name[1]]
            for y in range(48):
                for x in range(48):
                    self.assertEqual(sprite[y][x] == BLACK, mask[y][x] == WHITE,
                                     (name, x, y))

    def test_contour_contrasts_with_fill(self):
        # Edge pixels of the outline are dark on white pieces and light on
        # black ones; the fill is the opposite.
        for name, sprite in self.sprites.items():
            mask = self.masks[name[1]]
            edge, inner = [], []
            for y in range(1, 47):
                for x in range(1, 47):
                    if mask[y][x] == BLACK:
                        near = (mask[y - 1][x], mask[y + 1][x], mask[y][x - 1], mask[y][x + 1])
                        (edge if WHITE in near else inner).append(sum(sprite[y][x]) / 3)
            edge_avg, inner_avg = sum(edge) / len(edge), sum(inner) / len(inner)
            if name[0] == 'W':
                self.assertTrue(edge_avg < 70 and inner_avg > 150, (name, edge_avg, inner_avg))
            else:
                self.assertTrue(edge_avg > 180 and inner_avg < 120, (name, edge_avg, inner_avg))


class Board(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pic = read_bmp('data/EmptyDesk.bmp')

    def test_initial_picture_is_the_empty_board(self):
        with open(os.path.join(ROOT, 'data/EmptyDesk.bmp'), 'rb') as a, \
                open(os.path.join(ROOT, 'app/res/initial-board.bmp'), 'rb') as b:
            self.assertEqual(a.read(), b.read())

    def test_squares(self):
        self.assertEqual(size(self.pic), (417, 417))
        for (x, y), colour in (((353 + 24, 16 + 24), DARK),     # a1, top right
                               ((17 + 24, 16 + 24), LIGHT),     # h1, top left
                               ((17 + 24, 352 + 24), DARK),     # h8
                               ((353 + 24, 352 + 24), LIGHT)):  # a8
            self.assertEqual(self.pic[y][x], colour, (x, y))
        for f in range(1, 9):
            for r in range(1, 9):
                left, top = square(f, r)
                want = DARK if (f + r) % 2 == 0 else LIGHT
                got = {p for row in self.pic[top:top + 48] for p in row[left:left + 48]}
                self.assertEqual(got, {want}, (f, r))

    def test_frame_labels(self):
        # Each label: (area of the frame it may use, expected centre of its glyph).
        areas = []
        for i in range(8):
            left, top = square(i + 1, i + 1)
            areas += [((left, left + 47, 0, 15), (left + 23.5, 7.5)),        # file above
                      ((left, left + 47, 400, 416), (left + 23.5, 408)),     # file below
                      ((0, 16, top, top + 47), (8, top + 23.5)),             # rank left
                      ((401, 416, top, top + 47), (408.5, top + 23.5))]      # rank right
        found = [[] for _ in areas]
        for y in range(417):
            for x in range(417):
                if 17 <= x <= 400 and 16 <= y <= 399:
                    continue
                p = self.pic[y][x]
                self.assertIn(p, (BLACK, WHITE), (x, y))
                if p == WHITE:
                    hit = [n for n, ((x0, x1, y0, y1), _) in enumerate(areas)
                           if x0 <= x <= x1 and y0 <= y <= y1]
                    self.assertTrue(hit, ('white outside every label area', x, y))
                    found[hit[0]].append((x, y))
        for (_, (cx, cy)), pts in zip(areas, found):
            self.assertTrue(pts, ('label missing', cx, cy))
            xs, ys = [p[0] for p in pts], [p[1] for p in pts]
            self.assertLessEqual(max(xs) - min(xs), 9)
            self.assertLessEqual(max(ys) - min(ys), 11)
            self.assertLessEqual(abs((min(xs) + max(xs)) / 2 - cx), 1, (cx, cy))
            self.assertLessEqual(abs((min(ys) + max(ys)) / 2 - cy), 1, (cx, cy))


class Buttons(unittest.TestCase):
    CASES = [  # file, (x, y), colour
        ('play', (10, 4), BLACK), ('play', (10, 28), BLACK), ('play', (22, 16), BLACK),
        ('play', (16, 16), BLACK), ('play', (23, 16), GREY), ('play', (9, 16), GREY),
        ('play', (10, 3), GREY), ('play', (10, 29), GREY), ('play', (16, 9), GREY),
        ('pause', (8, 4), BLACK), ('pause', (12, 27), BLACK), ('pause', (18, 4), BLACK),
        ('pause', (22, 27), BLACK), ('pause', (13, 16), GREY), ('pause', (17, 16), GREY),
        ('pause', (8, 28), GREY), ('pause', (7, 4), GREY), ('pause', (23, 4), GREY),
        ('stop', (4, 4), BLACK), ('stop', (28, 4), BLACK), ('stop', (4, 28), BLACK),
        ('stop', (28, 28), BLACK), ('stop', (3, 4), GREY), ('stop', (29, 28), GREY),
        ('stop', (4, 29), GREY),
        ('step', (8, 4), BLACK), ('step', (11, 28), BLACK), ('step', (12, 16), GREY),
        ('step', (15, 4), BLACK), ('step', (15, 28), BLACK), ('step', (27, 16), BLACK),
        ('step', (28, 16), GREY), ('step', (14, 16), GREY), ('step', (15, 29), GREY),
    ]

    def test_play_pause_stop_step(self):
        pics = {n: read_bmp('app/res/%s.bmp' % n) for n in ('play', 'pause', 'stop', 'step')}
        for name, pic in pics.items():
            self.assertEqual(size(pic), (33, 33), name)
            self.assertEqual({p for row in pic for p in row}, {BLACK, GREY}, name)
            self.assertEqual(pic[32][0], GREY, name)  # bottom-left is the transparent colour
        for name, (x, y), colour in self.CASES:
            self.assertEqual(pics[name][y][x], colour, (name, x, y))

    def test_triangle_rows(self):
        # Row half-height shrinks linearly from 12 at the left edge to 0 at the tip.
        for name, left, tip in (('play', 10, 22), ('step', 15, 27)):
            pic = read_bmp('app/res/%s.bmp' % name)
            for x in range(left, tip + 1):
                ys = [y for y in range(33) if pic[y][x] == BLACK]
                half = 12 * (tip - x) // (tip - left)
                self.assertEqual(ys, list(range(16 - half, 17 + half)), (name, x))

    def test_small_pictures(self):
        for name, want, needs in (
                ('open', (18, 16), [lambda p: p[2] > 200 and p[0] < 100,        # blue arrow
                                    lambda p: p[0] > 200 and p[1] > 150 and p[2] < 100]),):
            pic = read_bmp('app/res/%s.bmp' % name)
            self.assertEqual(size(pic), want, name)
            self.assertEqual(pic[-1][0], FACE, name)
            for need in needs:
                self.assertTrue(any(need(p) for row in pic for p in row), name)

    def test_icon(self):
        # 32 x 32 with 16 colours: four bits a pixel and a table of 16 entries.
        with open(os.path.join(ROOT, 'app/res/icon.bmp'), 'rb') as fh:
            data = fh.read()
        w, h, _, bpp, comp = struct.unpack_from('<iiHHI', data, 18)
        colours, = struct.unpack_from('<I', data, 46)
        self.assertEqual((w, h, bpp, comp, colours), (32, 32, 4, 0, 16))
        sys.path.insert(0, os.path.join(ROOT, 'packaging'))
        import make_icons
        pic = make_icons.read_bmp(os.path.join(ROOT, 'app/res/icon.bmp'))
        self.assertEqual(size(pic), (32, 32))
        self.assertGreater(len({p for row in pic for p in row}), 2)

    def test_committed_icons_match_their_generator(self):
        # The PNGs and the Windows icon file are made from icon.bmp and committed.
        sys.path.insert(0, os.path.join(ROOT, 'packaging'))
        import make_icons
        committed = os.path.join(ROOT, 'packaging', 'icons')
        with tempfile.TemporaryDirectory() as tmp:
            make_icons.main(['make_icons.py', tmp])
            self.assertEqual(sorted(os.listdir(tmp)), sorted(os.listdir(committed)))
            for name in os.listdir(tmp):
                with open(os.path.join(tmp, name), 'rb') as a, \
                        open(os.path.join(committed, name), 'rb') as b:
                    self.assertTrue(a.read() == b.read(), f'packaging/icons/{name} is stale: '
                                    'run python3 packaging/make_icons.py')


class Generator(unittest.TestCase):
    def run_check(self, root):
        return subprocess.run([sys.executable, GENPICS, '--check', '--out', root],
                              capture_output=True, text=True)

    def test_committed_files_match_the_generator(self):
        res = self.run_check(ROOT)
        self.assertEqual(res.returncode, 0, res.stdout + res.stderr)

    def test_check_reports_a_changed_file(self):
        with tempfile.TemporaryDirectory() as tmp:
            for sub in ('data', 'app/res'):
                shutil.copytree(os.path.join(ROOT, sub), os.path.join(tmp, sub))
            with open(os.path.join(tmp, 'data/WK.bmp'), 'r+b') as fh:
                fh.seek(100)
                byte = fh.read(1)[0]
                fh.seek(100)
                fh.write(bytes([byte ^ 0xFF]))
            res = self.run_check(tmp)
        self.assertEqual(res.returncode, 1)
        self.assertEqual(res.stdout.split(), ['differs:', 'data/WK.bmp'])


if __name__ == '__main__':
    unittest.main()
