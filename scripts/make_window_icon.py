#!/usr/bin/env python3
"""Draws the program's window icon: a blocky "Q" on a rounded tile, 1024x1024 RGBA.

Writes assets/icon/window_icon.png; the build embeds that file in the program.
"""
import struct
import sys
import zlib
from pathlib import Path

SIZE = 1024
CELL = 32  # the picture is drawn on a 32x32 grid of blocks
GRID = SIZE // CELL


def block_colour(gx, gy):
    """RGBA of one grid block, or None for a transparent one."""
    cx, cy = gx + 0.5, gy + 0.5
    # Rounded tile: inset by one block, corners cut on a radius of five blocks.
    lo, hi, r = 1.0, GRID - 1.0, 5.0
    nx = min(max(cx, lo + r), hi - r)
    ny = min(max(cy, lo + r), hi - r)
    if not (lo <= cx <= hi and lo <= cy <= hi) or (cx - nx) ** 2 + (cy - ny) ** 2 > r * r:
        return None
    # The letter: a ring with a tail towards the lower right.
    dx, dy = cx - 15.5, cy - 14.5
    d2 = dx * dx + dy * dy
    ring = 5.5 ** 2 <= d2 <= 9.5 ** 2
    tail = 17.0 <= cx <= 25.0 and 18.0 <= cy <= 26.0 and abs((cx - 17.0) - (cy - 18.0)) <= 2.2
    if ring or tail:
        shade = 0 if (gx + gy) % 2 == 0 or dy < 0 else 12
        return (252 - shade, 196 - shade, 64, 255)
    # Tile: a vertical ramp, darker towards the bottom, with a lighter rim.
    t = gy / (GRID - 1)
    base = (int(46 - 22 * t), int(70 - 30 * t), int(118 - 44 * t), 255)
    if cx < lo + 1 or cy < lo + 1:
        return tuple(min(255, c + 24) if i < 3 else c for i, c in enumerate(base))
    return base


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    prev = bytes(width * 4)
    filtered = bytearray()
    for row in rows:
        filtered += b"\x02" + bytes((a - b) & 0xFF for a, b in zip(row, prev))
        prev = row
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(filtered), 9)) +
            chunk(b"IEND", b""))


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "assets/icon/window_icon.png"
    grid_rows = []
    for gy in range(GRID):
        row = bytearray()
        for gx in range(GRID):
            colour = block_colour(gx, gy) or (0, 0, 0, 0)
            row += bytes(colour) * CELL
        grid_rows.append(bytes(row))
    rows = [grid_rows[y // CELL] for y in range(SIZE)]
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(png(SIZE, SIZE, rows))


if __name__ == "__main__":
    main()
