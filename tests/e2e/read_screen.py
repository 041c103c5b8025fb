#!/usr/bin/env python3
"""Reads the Vantrel dialog from a picture of the screen, as a person reads it,
and compares it with what the AeDebug key holds.

Usage: read_screen.py PICTURE.ppm GEOMETRY EXPECTED CHECKED [SELECTED]

PICTURE and GEOMETRY are what `probe screen` wrote and printed. EXPECTED holds
the rows the list must show, NAME<TAB>COMMAND LINE, in the key's order;
CHECKED is 1 when the check box must be drawn checked; SELECTED names the row
that must be drawn selected (none when left out).

Each cell of the rows on screen is read with tesseract; every line of output
is "ok: WHAT" or "bad: WHAT" followed by indented detail. Exit code 0 when
every check is ok.
"""
import os
import re
import subprocess
import sys
import tempfile
from collections import Counter

# Two colours differ when a channel differs by more than this: anti-aliased
# text edges are ink, the noise of a flat background is not.
INK = 48
# Cells are scaled up this much before recognition: tesseract reads the
# dialog's 8-point font poorly at its own size.
SCALE = 4
# Blank pixels around each cell in the picture given to tesseract.
PAD = 8
# The columns at a cell's right edge in which a text that goes on past it
# leaves ink: wider than the widest gap between two glyphs of the font.
EDGE = 6


def read_ppm(path):
    with open(path, 'rb') as f:
        data = f.read()
    fields = data.split(maxsplit=4)
    if fields[0] != b'P6' or fields[3] != b'255':
        raise ValueError(f'{path}: not a binary PPM')
    width, height = int(fields[1]), int(fields[2])
    return width, height, fields[4]


def read_geometry(path):
    geometry = {}
    with open(path) as f:
        for line in f:
            key, _, value = line.strip().partition(': ')
            geometry[key] = value
    return geometry


def rect(geometry, key):
    value = geometry.get(key, 'none')
    return None if value == 'none' else tuple(int(v) for v in value.split())


class Picture:
    def __init__(self, path):
        self.width, self.height, self.data = read_ppm(path)

    def row(self, y, left, right):
        """The pixels of row y from left to right, as (r, g, b)."""
        line = self.data[(y * self.width + left) * 3:(y * self.width + right) * 3]
        return zip(line[0::3], line[1::3], line[2::3])

    def colours(self, left, top, right, bottom):
        """How many pixels of the rectangle have each colour."""
        counts = Counter()
        for y in range(top, bottom):
            counts.update(self.row(y, left, right))
        return counts

    def background(self, *box):
        """The colour most pixels of the rectangle have."""
        common = self.colours(*box).most_common(1)
        return common[0][0] if common else None


def difference(a, b):
    return max(abs(a[0] - b[0]), abs(a[1] - b[1]), abs(a[2] - b[2]))


def ink_count(picture, box, background):
    return sum(n for colour, n in picture.colours(*box).items() if difference(colour, background) > INK)


def cell_image(picture, box, background):
    """The cell as grey levels, ink dark on white, whatever the colours of
    its row. Its last line is the row's last, which the descenders of an 8
    point font reach at Windows' size, and where the focused row has the
    dotted line of its focus rectangle: those dots, ink pixels with no ink
    either side, are taken out where they make a line across the cell."""
    left, top, right, bottom = box
    grey = {colour: max(0, 255 - difference(colour, background) * 2)
            for colour in picture.colours(*box)}
    rows = [bytearray(grey[p] for p in picture.row(y, left, right)) for y in range(top, bottom)]
    if rows:
        last = rows[-1]
        ink = [g < 128 for g in last]
        dots = [x for x in range(len(last)) if ink[x] and (x == 0 or not ink[x - 1]) and
                (x + 1 == len(last) or not ink[x + 1])]
        if len(dots) >= len(last) // 8:
            for x in dots:
                last[x] = 255
    return [bytes(r) for r in rows]


def runs_to_edge(cell):
    """Whether the cell's text goes on past its right edge: ink in its last
    few columns, where any glyph of the font drawn there leaves some."""
    return any(g < 128 for row in cell for g in row[-EDGE:])


def recognise(cells):
    """Reads each cell (a list of grey rows) with one run of tesseract over a
    picture that stacks them with blank space between; answers one text a
    cell."""
    if not cells:
        return []
    width = max((len(c[0]) for c in cells if c), default=1) + 2 * PAD
    slot = max(len(c) for c in cells) + 2 * PAD
    canvas = [bytearray([255]) * width for _ in range(slot * len(cells))]
    for n, cell in enumerate(cells):
        for y, row in enumerate(cell):
            canvas[n * slot + PAD + y][PAD:PAD + len(row)] = row
    with tempfile.TemporaryDirectory() as tmp:
        pgm = os.path.join(tmp, 'cells.pgm')
        png = os.path.join(tmp, 'cells.png')
        with open(pgm, 'wb') as f:
            f.write(b'P5\n%d %d\n255\n' % (width, len(canvas)))
            f.write(b''.join(canvas))
        subprocess.run(['convert', pgm, '-resize', f'{SCALE * 100}%', png], check=True)
        # One thread: for a picture this small, more only wait for each other.
        tsv = subprocess.run(['tesseract', png, '-', '--psm', '6', 'tsv'], check=True, capture_output=True,
                             text=True, env=dict(os.environ, OMP_THREAD_LIMIT='1')).stdout
    words = [[] for _ in cells]
    for line in tsv.splitlines()[1:]:
        f = line.split('\t')
        if len(f) < 12 or f[0] != '5' or not f[11].strip():
            continue
        left, top, height = int(f[6]), int(f[7]), int(f[9])
        n = (top + height // 2) // SCALE // slot
        if 0 <= n < len(cells):
            words[n].append((left, f[11]))
    return [' '.join(w for _, w in sorted(ws)) for ws in words]


# Letters that tesseract mistakes for one another in this font.
FOLD = str.maketrans({'|': 'l', '!': 'l', '1': 'l', 'I': 'l', 'i': 'l', 'j': 'l',
                      '0': 'o', 'O': 'o', '—': '--', '–': '-', '‘': "'", '’': "'",
                      '“': '"', '”': '"', '…': '...'})


def fold(text):
    return re.sub(r'\s+', '', text.translate(FOLD).lower())


def distance(read, expected, prefix=False):
    """Edit distance from read to expected, or to the closest prefix of
    expected when prefix is true."""
    previous = list(range(len(expected) + 1))
    for i, r in enumerate(read, 1):
        current = [i]
        for j, e in enumerate(expected, 1):
            current.append(min(previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (r != e)))
        previous = current
    return min(previous) if prefix else previous[-1]


def compare(read, expected, clipped=False):
    """(distance, allowed): a text too wide for its column is drawn cut short
    with "...", and matches a prefix of what it stands for. So does one that
    the list's edge hides the rest of (clipped: its column goes on past the
    list, and its text past the edge), as where the list is narrower than
    its columns and scrolls sideways: the last glyph may show only in part."""
    r, e = fold(read), fold(expected)
    cut = re.match(r'^(.*?)\.{2,}$', r)
    if cut and len(e) > len(cut.group(1)) and cut.group(1):
        r = cut.group(1)
        return distance(r, e, prefix=True), max(1, len(r) // 8)
    if clipped and r:
        return distance(r, e, prefix=True), max(1, len(r) // 8)
    return distance(r, e), max(1, len(e) // 8)


def row_distance(read, expected, clipped):
    return sum(compare(r, e, c)[0] for r, e, c in zip(read, expected, clipped))


def check_rows(picture, geometry, expected, selected):
    """The checks of the list: rows in order, nothing below them, the
    selection."""
    results = []
    list_box = rect(geometry, 'list')
    header = rect(geometry, 'header')
    body = (list_box[0], header[3], list_box[2], list_box[3])
    columns = [rect(geometry, f'column {c}') for c in range(2)]
    row0 = rect(geometry, 'row 0')
    per_page = int(geometry['rows per page'])
    background = picture.background(*body)

    if row0 is None:
        # The list holds no row, so the probe cannot say where rows go: only
        # an empty key may look like this.
        ink = ink_count(picture, body, background)
        if expected:
            results.append(('bad', f'{len(expected)} rows drawn', [
                f'the list holds no row; {ink} pixels of ink in it']))
        results.append(('ok' if ink == 0 else 'bad', 'nothing drawn in the list',
                        [] if ink == 0 else [f'{ink} pixels of ink below the header']))
        if selected:
            results.append(('bad', f'selection drawn on "{selected}"', ['no row to draw it on']))
        return results

    height = row0[3] - row0[1]
    shown = min(len(expected), per_page)
    # Every band of a row that fits, to read what is drawn below the last
    # expected row too.
    bands = [(body[0], row0[1] + i * height, body[2], row0[1] + (i + 1) * height)
             for i in range(per_page) if row0[1] + (i + 1) * height <= body[3]]
    band_backgrounds = [picture.background(*band) for band in bands]
    cells = []
    clipped = []
    for band, band_background in zip(bands, band_backgrounds):
        # A cell's text keeps clear of the row's top and sides, where the
        # focused row has the dotted lines of its focus rectangle.
        for column in columns:
            box = (max(column[0], body[0]) + 4, band[1] + 1, min(column[2], body[2]) - 2, band[3])
            cells.append(cell_image(picture, box, band_background))
            clipped.append(column[2] > body[2] and runs_to_edge(cells[-1]))
    texts = recognise(cells)
    drawn = [texts[2 * i:2 * i + 2] for i in range(len(bands))]
    cut = [clipped[2 * i:2 * i + 2] for i in range(len(bands))]

    if row0[1] != body[1]:
        results.append(('bad', 'the list shows its first row at the top',
                        [f'row 0 at y {row0[1]}, the list below its header at y {body[1]}']))
    wrong = []
    for i in range(shown):
        if i >= len(bands):
            wrong.append(f'row {i}: not on screen')
            continue
        want = expected[i]
        got = drawn[i]
        off = [compare(g, w, c) for g, w, c in zip(got, want, cut[i])]
        closer = [j for j in range(shown) if j != i and j < len(bands) and
                  row_distance(got, expected[j], cut[i]) <= row_distance(got, want, cut[i])]
        misread = any(d > allowed for d, allowed in off)
        if misread or closer:
            why = ', '.join(f'{d}/{allowed}' for d, allowed in off)
            if closer and not misread:
                why += f'; as close to the key\'s row {closer[0]}'
            edge = ' (cut by the list\'s edge)' if cut[i][1] else ''
            wrong.append(f'row {i}: drawn "{got[0]}" | "{got[1]}"{edge}, key "{want[0]}" | "{want[1]}" '
                         f'(distance/allowed {why})')
    summary = f'{shown} row{"" if shown == 1 else "s"} drawn in the key\'s order' + (
        f' (the first screenful of {len(expected)})' if shown < len(expected) else '')
    results.append(('bad' if wrong else 'ok', summary, wrong))

    if len(expected) < per_page:
        below = (body[0], row0[1] + len(expected) * height, body[2], body[3])
        ink = ink_count(picture, below, background)
        detail = []
        if ink:
            detail.append(f'{ink} pixels of ink below y {below[1]}')
            detail += [f'row {i}: drawn "{d[0]}" | "{d[1]}"' for i, d in enumerate(drawn)
                       if i >= len(expected) and (d[0] or d[1])]
        results.append(('bad' if ink else 'ok', 'nothing drawn below the last row', detail))

    highlighted = [i for i in range(min(shown, len(bands)))
                   if difference(band_backgrounds[i], background) > INK]
    names = [name for name, _ in expected]
    want = [names.index(selected)] if selected in names[:shown] else []
    what = f'selection drawn on "{selected}"' if selected else 'no selection drawn'
    results.append(('ok' if highlighted == want else 'bad', what,
                    [] if highlighted == want else
                    ['rows drawn selected: ' + (', '.join(f'{i} ("{drawn[i][0]}")' for i in highlighted) or 'none')]))
    return results


def check_box(picture, geometry, checked):
    """The box is the square at the left of the control: clear, its inside is
    one colour; checked, a mark is drawn in it."""
    left, top, right, bottom = rect(geometry, 'check box')
    square = (left, top, left + (bottom - top), bottom)
    face = picture.background(left, top, right, bottom)
    drawn = [(x, y) for y in range(square[1], square[3])
             for x, colour in enumerate(picture.row(y, square[0], square[2]), square[0])
             if difference(colour, face) > INK // 2]
    what = 'check box drawn ' + ('checked' if checked else 'clear')
    if not drawn:
        return [('bad', what, ['no box drawn'])]
    xs = [x for x, _ in drawn]
    ys = [y for _, y in drawn]
    # Inside the frame and its rounded corners.
    inside = (min(xs) + 3, min(ys) + 3, max(xs) - 2, max(ys) - 2)
    colour = picture.background(*inside)
    mark = ink_count(picture, inside, colour) if colour else 0
    seen = mark >= 4
    return [('ok' if seen == checked else 'bad', what,
             [] if seen == checked else [f'{mark} pixels of a mark inside the box'])]


def report(results):
    """Prints each check's verdict and detail; answers the exit code."""
    for verdict, what, detail in results:
        print(f'{verdict}: {what}')
        for line in detail:
            print(f'      | {line}')
    return 0 if all(verdict == 'ok' for verdict, _, _ in results) else 1


def main(argv):
    if len(argv) not in (5, 6):
        print(next(line for line in __doc__.splitlines() if line.startswith('Usage')), file=sys.stderr)
        return 2
    picture = Picture(argv[1])
    geometry = read_geometry(argv[2])
    with open(argv[3]) as f:
        expected = [tuple(line.rstrip('\n').split('\t', 1)) for line in f if line.strip()]
    checked = argv[4] == '1'
    selected = argv[5] if len(argv) == 6 else ''
    results = check_rows(picture, geometry, expected, selected) + check_box(picture, geometry, checked)
    return report(results)


if __name__ == '__main__':
    sys.exit(main(sys.argv))
