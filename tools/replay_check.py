#!/usr/bin/env python3
"""Decode game records and replay them by the program's own rules.

    python3 tools/replay_check.py FILE...                 all must replay
    python3 tools/replay_check.py --expect decode FILE    must fail to decode
    python3 tools/replay_check.py --expect wrong-piece FILE

Records are Windows-1251 text, one full move a line: white's half-move, ";",
a blank, black's half-move. The replay knows only what the program knows: the
piece kind on the source square is checked (either colour), the destination is
overwritten, castling exchanges king and rook, a pawn stays a pawn. Besides,
the samples are held to the file layout the program expects (CR LF line ends,
the length limits), so that a sample never leans on lenient reading.
"""

import argparse
import sys

KING, QUEEN, ROOK, BISHOP, KNIGHT, PAWN = range(1, 7)
LETTERS = '.KQRBNP'  # for the board printout, white upper case

CASTLING = {}
for _text, _long in ((b'0-0', False), (b'0-0-0', True)):
    for _mark, _stored in ((b'', b' '), (b'+', b'+'), (b'*', b'*'), (b'x', b'x'), (b'X', b'x'),
                           ('х'.encode('cp1251'), b'x'), ('Х'.encode('cp1251'), b'x')):
        CASTLING[_text + _mark] = ('long' if _long else 'short', _stored)

FILES = b'abcdefgh'


def piece_kind(text):
    """Kind from the first one or two bytes, as the program reads it."""
    first, second = text[:1], text[1:2]
    if first == 'К'.encode('cp1251'):
        return KING if second == 'р'.encode('cp1251') else KNIGHT
    return {'Ф': QUEEN, 'Л': ROOK, 'С': BISHOP}.get(first.decode('cp1251', 'replace'), PAWN)


def decode(text):
    """One half-move text (bytes) -> None for empty, a castling or move tuple;
    raises ValueError when the program would fail to decode it."""
    if text in CASTLING:
        return ('castle',) + CASTLING[text]
    if not text:
        return None
    k = text.find(b'-')
    if k < 1 or k > len(text) - 3:
        raise ValueError('no square pair around a hyphen')
    if k < 2:
        raise ValueError('no source file')
    sf, sr, df, dr = text[k - 2:k - 1].lower(), text[k - 1:k], text[k + 1:k + 2].lower(), \
        text[k + 2:k + 3]
    if not (sf and sf in FILES and df and df in FILES and sr in b'12345678'
            and dr in b'12345678' and len(sr) == len(dr) == 1):
        raise ValueError('bad square')
    mark = text[k + 3:k + 4] if len(text) == k + 4 else b''
    return ('move', piece_kind(text), (FILES.index(sf) + 1, int(sr)),
            (FILES.index(df) + 1, int(dr)), mark)


def read_lines(data):
    """Split a record into (white, black) byte texts; report layout problems."""
    problems = []
    if not data.endswith(b'\r\n'):
        problems.append('the last line does not end with CR LF')
    lines = data.split(b'\r\n')
    if lines[-1] == b'':
        lines.pop()
    pairs = []
    for n, line in enumerate(lines, 1):
        if b'\n' in line or b'\r' in line or b'\x1a' in line:
            problems.append('line %d: stray CR, LF or Ctrl-Z' % n)
        if b';' not in line:
            problems.append('line %d: no semicolon' % n)
            pairs.append((line, b''))
            continue
        white, rest = line.split(b';', 1)
        black = rest[1:]
        if rest and rest[:1] != b' ':
            problems.append('line %d: no blank after the semicolon' % n)
        if len(white) > 12 or len(black) > 11:
            problems.append('line %d: half-move text too long' % n)
        pairs.append((white, black))
    return pairs, problems


def initial_field():
    field = {}
    for f, kind in enumerate((ROOK, KNIGHT, BISHOP, QUEEN, KING, BISHOP, KNIGHT, ROOK), 1):
        field[(f, 1)], field[(f, 2)] = kind, PAWN
        field[(f, 8)], field[(f, 7)] = -kind, -PAWN
    return field


def replay(moves):
    """moves: list of (full move no, side, text, decoded). Returns (field, error)."""
    field = initial_field()
    for no, side, text, move in moves:
        sign = 1 if side == 'white' else -1
        where = 'move %d (%s) %s' % (no, side, text.decode('cp1251', 'replace'))
        if move[0] == 'castle':
            rank = 1 if sign == 1 else 8
            corner = (1 if move[1] == 'long' else 8, rank)
            if field.get((5, rank)) != sign or field.get(corner) != ROOK * sign:
                return field, where
            field[(5, rank)], field[corner] = ROOK * sign, sign
            continue
        _, kind, src, dst, _ = move
        if abs(field.get(src, 0)) != kind:
            return field, where
        field.pop(src, None)
        field[dst] = kind * sign
    return field, None


def board_text(field):
    """Rank 8 at the top, file a at the left (the usual diagram, not the window)."""
    rows = []
    for r in range(8, 0, -1):
        row = ''
        for f in range(1, 9):
            code = field.get((f, r), 0)
            ch = LETTERS[abs(code)]
            row += ch if code >= 0 else ch.lower()
        rows.append('%d %s' % (r, row))
    return '\n'.join(rows + ['  abcdefgh'])


def check(path, show=False):
    """Returns ('ok' | 'decode' | 'wrong-piece' | 'layout', message)."""
    with open(path, 'rb') as fh:
        pairs, problems = read_lines(fh.read())
    moves, bad = [], []
    for no, (white, black) in enumerate(pairs, 1):
        for side, text in (('white', white), ('black', black)):
            try:
                move = decode(text)
            except ValueError as exc:
                bad.append('move %d (%s) %r: %s'
                           % (no, side, text.decode('cp1251', 'replace'), exc))
                continue
            if move is None:
                if not (side == 'black' and no == len(pairs)):
                    problems.append('move %d (%s): empty half-move' % (no, side))
                continue
            moves.append((no, side, text, move))
    if bad:
        return 'decode', '; '.join(bad)
    field, error = replay(moves)
    if show:
        print(board_text(field))
    if error:
        return 'wrong-piece', error
    if problems:
        return 'layout', '; '.join(problems)
    last = moves[-1]
    mark = last[3][-1] if last[3][0] == 'move' else last[3][2]
    return 'ok', '%d full moves, %d half-moves, last mark %r' % (
        len(pairs), len(moves), mark.decode('ascii').strip())


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('files', nargs='+')
    ap.add_argument('--expect', default='ok', choices=('ok', 'decode', 'wrong-piece'),
                    help='outcome every file must have')
    ap.add_argument('--show', action='store_true', help='print the final position')
    args = ap.parse_args()
    failed = False
    for path in args.files:
        outcome, message = check(path, args.show)
        print('%s: %s: %s' % (path, outcome, message))
        failed |= outcome != args.expect
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
