#!/usr/bin/env python3
"""Draws the pictures of the properties and About dialogs: a still image (131) and a film strip
(132) beside the properties, and a small check mark (149) beside the maintenance provider's name
in the About box. Run it in this folder; it rewrites the three .bmp files, committed beside it."""

from make_resources import write_bmp

FACE = (240, 240, 240)
FRAME = (0, 83, 186)
SKY = (150, 200, 250)
HILL = (40, 150, 70)
SUN = (255, 208, 0)
FILM = (40, 40, 40)
HOLE = (230, 230, 230)
CHECK = (0, 83, 186)


def still_image(size=32):
    """A framed landscape: sky, a sun and a green hill."""
    px = [[FACE] * size for _ in range(size)]
    for y in range(4, size - 4):
        for x in range(2, size - 2):
            edge = y in (4, size - 5) or x in (2, size - 3)
            if edge:
                px[y][x] = FRAME
            elif (x - size * 0.5) ** 2 / 3 + (y - size + 4) ** 2 < 60:
                px[y][x] = HILL
            elif (x - 10) ** 2 + (y - 11) ** 2 < 10:
                px[y][x] = SUN
            else:
                px[y][x] = SKY
    return px


def film_strip(size=32):
    """A dark strip with sprocket holes at both edges and two light frames in the middle."""
    px = [[FACE] * size for _ in range(size)]
    for y in range(2, size - 2):
        for x in range(4, size - 4):
            px[y][x] = FILM
            if x in (5, 6, size - 7, size - 6) and y % 4 in (0, 1):
                px[y][x] = HOLE
            elif 9 <= x <= size - 10 and (4 <= y <= 13 or 18 <= y <= 27):
                px[y][x] = SKY
    return px


def check_mark(size=16):
    """A thick blue check mark on the dialog's face colour."""
    px = [[FACE] * size for _ in range(size)]
    for t in range(5):                       # the short stroke, down to the right
        for y in (7 + t, 8 + t):
            px[y][2 + t] = CHECK
    for t in range(9):                       # the long stroke, up to the right
        for y in (11 - t, 12 - t, 13 - t):
            if 0 <= y < size:
                px[y][6 + t] = CHECK
    return px


if __name__ == '__main__':
    write_bmp('props_image.bmp', still_image())     # 131
    write_bmp('props_video.bmp', film_strip())      # 132
    write_bmp('about_provider.bmp', check_mark())   # 149
