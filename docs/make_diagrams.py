#!/usr/bin/env python3
"""Draws the two pictures of docs/ARCHITECTURE.md as SVG files beside this script: the layers
(one box a folder, each using only the boxes beneath it) and the road of one frame from the file
to the screen with the thread that carries each step. Plain SVG text, no packages needed:

    python3 docs/make_diagrams.py
"""
import os
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
FONT = 'font-family="DejaVu Sans, Arial, sans-serif"'

# Top to bottom; a row of several boxes holds folders of one height in the map.
LAYERS = [
    [("fuzz/", "fuzz driver and targets (uses devkit/ and the tests' support)")],
    [("devkit/", "test encoder, sample writers, sample generator")],
    [("app/", "magnifier, playlist side, shell, VelomaPlayer.exe")],
    [("playlist/", "playlists, playlist file and grid")],
    [("player/", "video and still windows, frame cache, loader, clock, audio, subtitles")],
    [("statistics/", "units, formats, sets, player's statistic table, CSV log, manager")],
    [("ui/", "window toolkit: windows, dialogs, menus, properties, grid")],
    [("media/", "samples, containers, HWO, image sequences, decoding engine")],
    [("mkv/", "Matroska reading and writing (generated element model)")],
    [("decoder/", "fractal decoder, kernels, payload unpacking")],
    [("statistics/core/", "statistic descriptions, collected statistics")],
    [("common/", "text, errors, streams, files, threads, logger"),
     ("include_pool/", "logger object face, one layer with common/")],
]

# (step, thread, folder)
ROAD = [
    ("file bytes read (plain or read-ahead stream)", "loader / filler", "common/"),
    ("container demuxes a sample (Matroska, HWO, sequence)", "loader", "mkv/, media/"),
    ("engine queues it on a worker (key frame: any, else its predecessor's)", "loader", "media/"),
    ("fractal decoder decodes into 32-bit pixels", "engine worker", "decoder/"),
    ("frame copied (scaled) into the frame cache", "loader", "player/"),
    ("clock picks the due frame on an idle turn", "GUI", "player/"),
    ("frame drawn with overlay, subtitles, controls", "GUI", "player/, statistics/"),
    ("window shows it; magnifier may enlarge it", "GUI", "app/"),
]


def text(x, y, s, size=13, weight="normal", anchor="start"):
    return (f'<text x="{x}" y="{y}" font-size="{size}" font-weight="{weight}" '
            f'text-anchor="{anchor}" {FONT}>{escape(s)}</text>')


def layers_svg():
    width, row_h, gap, margin = 760, 44, 8, 20
    height = margin * 2 + len(LAYERS) * (row_h + gap)
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}">',
           f'<rect width="{width}" height="{height}" fill="white"/>']
    y = margin
    for row in LAYERS:
        box_w = (width - 2 * margin - (len(row) - 1) * gap) / len(row)
        for i, (name, what) in enumerate(row):
            x = margin + i * (box_w + gap)
            out.append(f'<rect x="{x:.0f}" y="{y}" width="{box_w:.0f}" height="{row_h}" rx="6" '
                       f'fill="#e8f0fa" stroke="#4a6b8a"/>')
            out.append(text(x + 10, y + 18, name, 14, "bold"))
            out.append(text(x + 10, y + 36, what, 12))
        y += row_h + gap
    out.append(text(width - margin, height - 4, "each box uses only boxes beneath it", 11, anchor="end"))
    out.append("</svg>")
    return "\n".join(out)


def road_svg():
    width, row_h, gap, margin = 760, 40, 14, 20
    height = margin * 2 + len(ROAD) * (row_h + gap)
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}">',
           f'<rect width="{width}" height="{height}" fill="white"/>',
           '<defs><marker id="a" markerWidth="8" markerHeight="8" refX="4" refY="4" orient="auto">'
           '<path d="M0,0 L8,4 L0,8 z" fill="#4a6b8a"/></marker></defs>']
    colours = {"GUI": "#fdf0d8", "loader": "#e3f4e3", "engine worker": "#f4e3ef",
               "loader / filler": "#e3f4e3"}
    y = margin
    for i, (step, thread, folder) in enumerate(ROAD):
        out.append(f'<rect x="{margin}" y="{y}" width="{width - 2 * margin}" height="{row_h}" rx="6" '
                   f'fill="{colours.get(thread, "#eeeeee")}" stroke="#4a6b8a"/>')
        out.append(text(margin + 10, y + 25, step, 13))
        out.append(text(width - margin - 10, y + 17, thread + " thread", 11, "bold", "end"))
        out.append(text(width - margin - 10, y + 32, folder, 11, anchor="end"))
        if i + 1 < len(ROAD):
            cx = width / 2
            out.append(f'<line x1="{cx}" y1="{y + row_h}" x2="{cx}" y2="{y + row_h + gap - 2}" '
                       'stroke="#4a6b8a" marker-end="url(#a)"/>')
        y += row_h + gap
    out.append("</svg>")
    return "\n".join(out)


def main():
    for name, svg in (("layers.svg", layers_svg()), ("frame_road.svg", road_svg())):
        with open(os.path.join(HERE, name), "w", encoding="utf-8") as f:
            f.write(svg + "\n")


if __name__ == "__main__":
    main()
