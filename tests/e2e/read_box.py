#!/usr/bin/env python3
"""Reads a message box of Vantrel from a picture of the screen, as a person
reads it, and compares it with the text it must say.

Usage: read_box.py PICTURE.ppm GEOMETRY EXPECTED

PICTURE and GEOMETRY are what `probe box FILE` wrote and printed. EXPECTED
holds the text: paragraphs separated by a blank line, and in a paragraph a
line that must start on a line of its own (Windows' words under the
sentence).

The text is read with tesseract, a line at a time; paragraphs are told apart
on the screen by the blank line between them. Every line of output is
"ok: WHAT" or "bad: WHAT" followed by indented detail. Exit code 0 when the
box says the text.
"""
import os
import subprocess
import sys
from functools import lru_cache

from read_screen import INK, PAD, SCALE, Picture, cell_image, compare, difference, fold, read_geometry, rect, report

# Joins the lines read that stand for one line of the expected text.
LINE_BREAK = '\n'


def ink_rows(picture, box, background):
    """For each row of the box, whether any pixel of it is ink."""
    left, top, right, bottom = box
    return [any(difference(p, background) > INK for p in picture.row(y, left, right)) for y in range(top, bottom)]


def read_lines(picture, box, background):
    """The lines of text drawn in the box, each (top, bottom, text) in the
    box's pixels, top to bottom."""
    rows = cell_image(picture, box, background)
    width = len(rows[0]) + 2 * PAD
    canvas = [bytes([255]) * width] * PAD + [bytes([255]) * PAD + r + bytes([255]) * PAD for r in rows] + \
        [bytes([255]) * width] * PAD
    pgm = b'P5\n%d %d\n255\n' % (width, len(canvas)) + b''.join(canvas)
    png = subprocess.run(['convert', 'pgm:-', '-resize', f'{SCALE * 100}%', 'png:-'], input=pgm, check=True,
                         capture_output=True).stdout
    tsv = subprocess.run(['tesseract', '-', '-', '--psm', '6', 'tsv'], input=png, check=True, capture_output=True,
                         env=dict(os.environ, OMP_THREAD_LIMIT='1')).stdout.decode()
    words = []
    for record in tsv.splitlines()[1:]:
        f = record.split('\t')
        if len(f) < 12 or f[0] != '5' or not f[11].strip():
            continue
        left, top, height = int(f[6]), int(f[7]), int(f[9])
        words.append((left, top // SCALE - PAD, (top + height) // SCALE - PAD, f[11]))
    # A line is the words whose middles lie within the height of its first
    # word, whatever blocks tesseract found.
    lines = []
    for word in sorted(words, key=lambda w: w[1] + w[2]):
        middle = (word[1] + word[2]) / 2
        if lines and lines[-1][0][1] <= middle <= lines[-1][0][2]:
            lines[-1].append(word)
        else:
            lines.append([word])
    return [(min(w[1] for w in line), max(w[2] for w in line), ' '.join(w[3] for w in sorted(line)))
            for line in lines]


def paragraphs(lines, blank):
    """The lines grouped into paragraphs: a paragraph ends where a run of
    blank rows follows that is at least seven tenths as high as the middle
    line of text, as a blank line is; between the lines of a paragraph only a
    few rows are blank."""
    heights = sorted(bottom - top for top, bottom, _ in lines)
    least = 0.7 * heights[len(heights) // 2] if heights else 0
    groups = []
    previous_bottom = None
    for top, bottom, text in lines:
        gap = 0
        if previous_bottom is not None:
            # The longest run of blank rows between the two lines.
            run = 0
            for y in range(max(previous_bottom, 0), max(top, 0)):
                run = run + 1 if y < len(blank) and blank[y] else 0
                gap = max(gap, run)
        if not groups or gap >= least:
            groups.append([])
        groups[-1].append(text)
        previous_bottom = bottom
    return groups


def match_paragraph(read, expected):
    """Splits the lines read into consecutive runs, one for each line that
    must start a line of its own, so that each run reads closest to its
    line. Answers [(read text, expected line, distance, allowed)], or None
    when there are fewer lines read than expected."""
    @lru_cache(maxsize=None)
    def best(i, j):
        if i == len(expected):
            return (0, ()) if j == len(read) else None
        choices = []
        for k in range(j + 1, len(read) - (len(expected) - i - 1) + 1):
            rest = best(i + 1, k)
            if rest is None:
                continue
            text = LINE_BREAK.join(read[j:k])
            d, allowed = compare(text.replace(LINE_BREAK, ' '), expected[i])
            choices.append((d + rest[0], ((text, expected[i], d, allowed),) + rest[1]))
        return min(choices, default=None)

    found = best(0, 0)
    return None if found is None else list(found[1])


def infix_distance(read, expected):
    """Edit distance from read to the closest part of expected."""
    previous = [0] * (len(expected) + 1)
    for i, r in enumerate(read, 1):
        current = [i]
        for j, e in enumerate(expected, 1):
            current.append(min(previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (r != e)))
        previous = current
    return min(previous)


def stray_lines(matched):
    """The lines drawn that are no part of the line they were matched with:
    text that the box has and the expected text lacks."""
    stray = []
    for text, line, _, _ in matched:
        for drawn in text.split(LINE_BREAK):
            d = infix_distance(fold(drawn), fold(line))
            if d > max(1, len(fold(drawn)) // 8):
                stray.append(f'drawn "{drawn}" is no part of "{line}" (distance {d})')
    return stray


def check_text(picture, geometry, expected_text):
    box = rect(geometry, 'text area')
    background = picture.background(*box)
    lines = read_lines(picture, box, background)
    blank = [not ink for ink in ink_rows(picture, box, background)]
    read = paragraphs(lines, blank)
    expected = [p.split('\n') for p in expected_text.split('\n\n')]
    shown = ['      ' + ' / '.join(p) for p in read]
    what = f'the box says the expected text in {len(expected)} paragraph{"" if len(expected) == 1 else "s"}'
    if len(read) != len(expected):
        return [('bad', what, [f'{len(read)} paragraphs read:'] + shown)]
    wrong = []
    distances = []
    for n, (got, want) in enumerate(zip(read, expected)):
        matched = match_paragraph(got, want)
        if matched is None:
            wrong.append(f'paragraph {n}: {len(got)} lines read where {len(want)} must start a line: {got}')
            continue
        for text, line, d, allowed in matched:
            distances.append(f'{d}/{allowed}')
            if d > allowed:
                wrong.append(f'paragraph {n}: read "{text.replace(LINE_BREAK, " / ")}", expected "{line}" '
                             f'(distance {d}, allowed {allowed})')
        wrong += [f'paragraph {n}: {stray}' for stray in stray_lines(matched)]
    what += f' (distance/allowed of each line: {", ".join(distances)})'
    return [('bad' if wrong else 'ok', what, wrong + (['read:'] + shown if wrong else []))]


def main(argv):
    if len(argv) != 4:
        print(next(line for line in __doc__.splitlines() if line.startswith('Usage')), file=sys.stderr)
        return 2
    picture = Picture(argv[1])
    geometry = read_geometry(argv[2])
    with open(argv[3]) as f:
        expected = f.read().rstrip('\n')
    results = check_text(picture, geometry, expected)
    return report(results)


if __name__ == '__main__':
    sys.exit(main(sys.argv))
