#!/usr/bin/env python3
"""Draws the player program's pictures: the application icon (107) and the five volume icons
(135, 137-140) that the player's volume controls show. Run it in this folder; it rewrites
veloma.ico and the volume_*.bmp files, which are committed beside it."""

import struct

BACKGROUND = (48, 48, 48)
SPEAKER = (230, 230, 230)
WAVE = (120, 200, 255)
CROSS = (230, 60, 60)
W, H = 20, 18


def speaker_pixels(waves, muted):
    """A speaker at the left, `waves` arcs to its right, or a red cross when muted."""
    px = [[BACKGROUND] * W for _ in range(H)]
    cy = H // 2
    for y in range(cy - 3, cy + 3):          # the magnet: a small box
        for x in range(2, 6):
            px[y][x] = SPEAKER
    for x in range(6, 10):                   # the cone widens to the right
        spread = 3 + (x - 6)
        for y in range(cy - spread, cy + spread):
            if 0 <= y < H:
                px[y][x] = SPEAKER
    for i in range(waves):                   # arcs of growing radius around the cone's mouth
        r = 4 + 3 * i
        for y in range(H):
            for x in range(10, W):
                d = ((x - 8) ** 2 + (y - cy + 0.5) ** 2) ** 0.5
                if abs(d - r) < 0.8 and abs(y - cy + 0.5) < r * 0.75:
                    px[y][x] = WAVE
    if muted:
        for t in range(7):
            for dx in (0, 1):
                px[cy - 4 + t][12 + t + dx] = CROSS
                px[cy + 2 - t][12 + t + dx] = CROSS
    return px


def write_bmp(path, px):
    h, w = len(px), len(px[0])
    row_bytes = (w * 3 + 3) // 4 * 4
    data = bytearray()
    for y in reversed(range(h)):             # bottom-up rows
        row = bytearray()
        for r, g, b in px[y]:
            row += bytes((b, g, r))
        row += bytes(row_bytes - len(row))
        data += row
    header = struct.pack('<2sIHHI', b'BM', 14 + 40 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(header + info + data)


def icon_pixels(size):
    """A blue tile with a yellow play triangle."""
    px = [[(0, 64, 160, 255)] * size for _ in range(size)]
    for y in range(size):
        for x in range(size):
            if x in (0, size - 1) or y in (0, size - 1):
                px[y][x] = (0, 32, 96, 255)
            left, top, bottom = size * 0.3, size * 0.2, size * 0.8
            if x >= left and top <= y + 0.5 <= bottom:
                half = (bottom - top) / 2
                if x - left <= (half - abs(y + 0.5 - (top + half))) * 1.6:
                    px[y][x] = (255, 208, 0, 255)
    return px


def write_ico(path, sizes):
    images = []
    for size in sizes:
        px = icon_pixels(size)
        xor = bytearray()
        for y in reversed(range(size)):
            for r, g, b, a in px[y]:
                xor += bytes((b, g, r, a))
        and_row = (size + 31) // 32 * 4
        mask = bytes(and_row * size)
        info = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
        images.append((size, info + xor + mask))
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, blob in images:
        out += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    for _, blob in images:
        out += blob
    with open(path, 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    write_bmp('volume_muted.bmp', speaker_pixels(0, True))   # 135
    write_bmp('volume_zero.bmp', speaker_pixels(0, False))   # 140
    write_bmp('volume_low.bmp', speaker_pixels(1, False))    # 139
    write_bmp('volume_medium.bmp', speaker_pixels(2, False)) # 138
    write_bmp('volume_high.bmp', speaker_pixels(3, False))   # 137
    write_ico('veloma.ico', (16, 32))
