#!/usr/bin/env python3
"""Draws res/Vantrel.ico: one 32x32 image at 8 bits per pixel with its mask.

The picture: a blue disc with a white chevron (a "V") and a red spark, the
outside of the disc transparent. Run it again after changing the drawing.
"""
import math
import os
import struct

SIZE = 32
PALETTE = [
    (0, 0, 0),        # 0 transparent area (masked)
    (24, 64, 160),    # 1 disc
    (12, 32, 96),     # 2 disc rim
    (255, 255, 255),  # 3 chevron
    (220, 40, 40),    # 4 spark
]


def pixel(x, y):
    cx = cy = (SIZE - 1) / 2
    r = math.hypot(x - cx, y - cy)
    if r > 15.5:
        return None
    # Chevron: two bars from the top corners to the bottom centre.
    for sx in (-1, 1):
        ax, ay = cx + sx * 9, 8
        bx, by = cx, 24
        t = max(0.0, min(1.0, ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / ((bx - ax) ** 2 + (by - ay) ** 2)))
        if math.hypot(x - (ax + t * (bx - ax)), y - (ay + t * (by - ay))) < 2.2:
            return 3
    if math.hypot(x - 24, y - 22) < 2.5:
        return 4
    return 2 if r > 14 else 1


def main():
    rows_xor = []
    rows_and = []
    for y in range(SIZE - 1, -1, -1):  # DIB rows run bottom-up
        xor = bytearray()
        mask_bits = 0
        for x in range(SIZE):
            p = pixel(x, y)
            xor.append(0 if p is None else p)
            mask_bits = (mask_bits << 1) | (1 if p is None else 0)
        rows_xor.append(bytes(xor))
        rows_and.append(struct.pack(">I", mask_bits))  # 32 bits: already DWORD-aligned
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    palette += b"\0" * (256 * 4 - len(palette))
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 8, 0, 0, 0, 0, 256, 0)
    image = header + palette + b"".join(rows_xor) + b"".join(rows_and)
    icondir = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 8, len(image), 6 + 16)
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res", "Vantrel.ico")
    with open(out, "wb") as f:
        f.write(icondir + entry + image)


if __name__ == "__main__":
    main()
