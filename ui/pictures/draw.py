#!/usr/bin/env python3
"""Draws the desktop program's pictures and writes them into the source tree.

Each picture is described once, in the units of its 1x size, and drawn afresh at every size it is
needed in: the toolkit pictures (program icon, torch, folders, drive) at 1x and at 2x as XPM files
in 16 colours with hard edges and outlines one pixel wide, and the program icon in the hicolor
theme's sizes as smooth PNG files. Nothing is scaled from a smaller drawing.

    ui/pictures/draw.py           write every picture
    ui/pictures/draw.py --check   exit 1, naming them, when the written pictures differ from these
"""

import math
import pathlib
import struct
import sys
import zlib

HERE = pathlib.Path(__file__).resolve().parent
UI = HERE.parent

# The 16-colour palette the XPM pictures keep to.
BLACK, MAROON, GREEN, OLIVE = "#000000", "#800000", "#008000", "#808000"
NAVY, PURPLE, TEAL, GREY = "#000080", "#800080", "#008080", "#808080"
SILVER, RED, LIME, YELLOW = "#C0C0C0", "#FF0000", "#00FF00", "#FFFF00"
BLUE, FUCHSIA, AQUA, WHITE = "#0000FF", "#FF00FF", "#00FFFF", "#FFFFFF"
# Two more shades for the folders' and the torch's fills, as the toolkit's own pictures have.
PALE_YELLOW, GOLD, ORANGE, BROWN, DARK_BROWN = "#FFFFC0", "#E0C000", "#FF8000", "#804000", "#402000"


class Canvas:
    """Device pixels of a picture `width` × `height` units large, `scale` pixels to the unit.

    Shapes are filled by sampling each pixel at its centre, so edges stay hard. An outline is
    `line` device pixels wide whatever the scale: at 2x a picture gains detail, not fatter lines.
    """

    def __init__(self, width, height, scale, line=1.0, ground=None):
        self.scale = scale
        self.line = line
        self.width = round(width * scale)
        self.height = round(height * scale)
        self.pixels = [[ground] * self.width for _ in range(self.height)]

    def _paint(self, box, colour, inside):
        left, top, right, bottom = box
        s = self.scale
        for y in range(max(0, math.floor(top * s)), min(self.height, math.ceil(bottom * s))):
            v = (y + 0.5) / s
            row = self.pixels[y]
            for x in range(max(0, math.floor(left * s)), min(self.width, math.ceil(right * s))):
                if inside((x + 0.5) / s, v):
                    row[x] = colour

    def rect(self, left, top, right, bottom, fill=None, outline=None):
        """The rectangle between the two corners, its outline inside its edge."""
        d = self.line / self.scale
        box = (left, top, right, bottom)
        if outline is not None:
            self._paint(box, outline, lambda u, v: True)
            if fill is not None:
                self._paint((left + d, top + d, right - d, bottom - d), fill, lambda u, v: True)
        elif fill is not None:
            self._paint(box, fill, lambda u, v: True)

    def ellipse(self, cx, cy, rx, ry, fill=None, outline=None):
        d = self.line / self.scale

        def within(grow):
            a, b = rx + grow, ry + grow
            return lambda u, v: ((u - cx) / a) ** 2 + ((v - cy) / b) ** 2 <= 1.0

        box = (cx - rx, cy - ry, cx + rx, cy + ry)
        if outline is not None:
            self._paint(box, outline, within(0))
            if fill is not None:
                self._paint(box, fill, within(-d))
        elif fill is not None:
            self._paint(box, fill, within(0))

    def polygon(self, points, fill=None, outline=None):
        d = self.line / self.scale
        edges = list(zip(points, points[1:] + points[:1]))

        def inside(u, v):
            crossings = False
            for (x1, y1), (x2, y2) in edges:
                if (y1 > v) != (y2 > v) and u < x1 + (v - y1) * (x2 - x1) / (y2 - y1):
                    crossings = not crossings
            return crossings

        def near_edge(u, v):
            return any(_distance_to_segment(u, v, a, b) < d for a, b in edges)

        xs, ys = [p[0] for p in points], [p[1] for p in points]
        box = (min(xs), min(ys), max(xs), max(ys))
        if fill is not None:
            self._paint(box, fill, inside)
        if outline is not None:
            self._paint(box, outline, lambda u, v: inside(u, v) and near_edge(u, v))

    def stroke(self, x1, y1, x2, y2, colour, width=None):
        """A line `width` device pixels wide (the outline width unless given)."""
        half = (width if width is not None else self.line) / self.scale / 2
        box = (min(x1, x2) - half, min(y1, y2) - half, max(x1, x2) + half, max(y1, y2) + half)
        self._paint(box, colour,
                    lambda u, v: _distance_to_segment(u, v, (x1, y1), (x2, y2)) <= half)


def _distance_to_segment(u, v, a, b):
    (x1, y1), (x2, y2) = a, b
    dx, dy = x2 - x1, y2 - y1
    length = dx * dx + dy * dy
    t = 0.0 if length == 0 else max(0.0, min(1.0, ((u - x1) * dx + (v - y1) * dy) / length))
    return math.hypot(u - (x1 + t * dx), v - (y1 + t * dy))


# The pictures, each in the units of its 1x size.


def draw_tree(c, rounded_ground=False):
    """32 × 32: a fruit tree with red and yellow fruit, on a grey ground."""
    if rounded_ground:
        c.polygon(_rounded_square(0.5, 0.5, 31.5, 31.5, 5), fill=SILVER)
    else:
        c.rect(0, 0, 32, 32, fill=SILVER)
    c.rect(13, 20, 19, 30, fill=MAROON, outline=BLACK)
    c.rect(16.5, 21, 17.5, 29.5, fill=OLIVE)
    c.ellipse(16, 12.5, 10, 9.5, fill=GREEN, outline=BLACK)
    c.ellipse(12, 8.5, 4, 3, fill=LIME)
    for x, y, colour in [(9, 10, RED), (21.5, 8, RED), (18.5, 12.5, YELLOW), (23, 13, YELLOW),
                         (10, 16, RED), (14.5, 16.5, YELLOW), (20.5, 18, RED), (12.5, 20, YELLOW),
                         (17, 5.5, YELLOW)]:
        c.ellipse(x, y, 1.5, 1.5, fill=colour)
        c.ellipse(x - 0.5, y - 0.5, 0.45, 0.45, fill=WHITE)


def _rounded_square(left, top, right, bottom, radius, steps=8):
    points = []
    corners = [(right - radius, top + radius, -90), (right - radius, bottom - radius, 0),
               (left + radius, bottom - radius, 90), (left + radius, top + radius, 180)]
    for cx, cy, start in corners:
        for i in range(steps + 1):
            angle = math.radians(start + 90 * i / steps)
            points.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    return points


def draw_torch(c):
    """20 × 18: a lit torch with yellow rays, on white (the transparent colour)."""
    for x1, y1, x2, y2 in [(3.5, 0.2, 7, 3.3), (16.5, 0.2, 13, 3.3), (0, 6.5, 5.2, 6.5),
                           (14.8, 6.5, 20, 6.5), (5, 9.8, 7, 8.2), (15, 9.8, 13, 8.2),
                           (9.5, 0, 9.5, 1.8), (10.5, 0, 10.5, 1.8)]:
        c.stroke(x1, y1, x2, y2, YELLOW, width=c.scale)
    c.ellipse(10, 6.5, 3, 3.5, fill=ORANGE, outline=RED)
    c.ellipse(10, 7, 1.4, 2, fill=YELLOW)
    c.rect(7, 10, 13, 11, fill=GREY)
    c.rect(8, 11, 12, 18, fill=BROWN, outline=BLACK)
    c.rect(10.25, 12, 11, 17.5, fill=DARK_BROWN)


def draw_folder(c, open_):
    """12 × 10: a yellow folder, shut or open."""
    c.polygon([(0, 1), (1, 0), (5, 0), (6, 1), (6, 2), (0, 2)], fill=PALE_YELLOW, outline=BLACK)
    if not open_:
        c.rect(0, 2, 11, 10, fill=GOLD, outline=BLACK)
        c.stroke(1.5, 3.5, 9.5, 3.5, PALE_YELLOW)
        c.stroke(1.5, 3.5, 1.5, 8.5, PALE_YELLOW)
    else:
        c.rect(0, 1, 10, 10, fill=GOLD, outline=BLACK)
        c.polygon([(2.5, 3.5), (12, 3.5), (10, 10), (0, 10)], fill=PALE_YELLOW, outline=BLACK)
        c.polygon([(3.2, 4.8), (10.5, 4.8), (9, 9), (1.8, 9)], fill=GOLD)


def draw_drive(c):
    """16 × 12: a fixed disk, its light on."""
    c.polygon([(2, 2), (14, 2), (16, 6), (0, 6)], fill=WHITE, outline=BLACK)
    c.rect(0, 6, 16, 11, fill=SILVER, outline=BLACK)
    c.stroke(1.5, 7.5, 14.5, 7.5, WHITE)
    c.rect(11.5, 8.5, 14, 9.5, fill=LIME)
    c.rect(2, 8.5, 8, 9.5, fill=GREY)


def toolkit_pictures():
    """name -> (draw, size, ground) for the pictures the windows show at 1x and at 2x."""
    return {
        UI / "pictures/korvala": (draw_tree, (32, 32), None),
        UI / "pictures/torch": (draw_torch, (20, 18), WHITE),
        UI / "components/pictures/folder_closed": (lambda c: draw_folder(c, False), (12, 10), None),
        UI / "components/pictures/folder_open": (lambda c: draw_folder(c, True), (12, 10), None),
        UI / "components/pictures/drive": (draw_drive, (16, 12), None),
    }


HICOLOR_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def smooth_icon(size):
    """The program icon at `size` pixels, its edges smoothed by drawing it larger and averaging."""
    sub = 4 if size <= 64 else 2
    scale = size / 32
    c = Canvas(32, 32, scale * sub, line=max(1.0, scale / 2) * sub)
    draw_tree(c, rounded_ground=True)
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            r = g = b = a = 0
            for sy in range(sub):
                for sx in range(sub):
                    colour = c.pixels[y * sub + sy][x * sub + sx]
                    if colour is not None:
                        value = int(colour[1:], 16)
                        r += value >> 16
                        g += (value >> 8) & 0xFF
                        b += value & 0xFF
                        a += 1
            n = sub * sub
            row.append((0, 0, 0, 0) if a == 0 else
                       (round(r / a), round(g / a), round(b / a), round(255 * a / n)))
        rows.append(row)
    return rows


def xpm_text(name, canvas):
    colours = []
    for row in canvas.pixels:
        for colour in row:
            if colour not in colours:
                colours.append(colour)
    codes = " .kgrywboGYRBcmdp"
    if len(colours) > len(codes):
        raise ValueError(f"{name}: {len(colours)} colours, more than an XPM here may hold")
    code = {colour: codes[i] for i, colour in enumerate(colours)}
    identifier = name.replace("@", "_at_")
    lines = ["/* XPM */", "/* Drawn by ui/pictures/draw.py; edit that, not this. */",
             f"static const char* {identifier}[] = {{",
             f'"{canvas.width} {canvas.height} {len(colours)} 1",']
    lines += [f'"{code[c]} c {c if c is not None else "None"}",' for c in colours]
    lines += [f'"{"".join(code[c] for c in row)}",' for row in canvas.pixels]
    lines[-1] = lines[-1].rstrip(",")
    lines.append("};")
    return ("\n".join(lines) + "\n").encode()


def png_bytes(rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(channel for pixel in row for channel in pixel) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def pictures():
    """path -> bytes for every picture."""
    out = {}
    for base, (draw, (width, height), ground) in toolkit_pictures().items():
        for scale, suffix in ((1, ""), (2, "@2x")):
            canvas = Canvas(width, height, scale, ground=ground)
            draw(canvas)
            path = base.with_name(base.name + suffix + ".xpm")
            out[path] = xpm_text(path.stem, canvas)
    for size in HICOLOR_SIZES:
        out[HERE / f"hicolor/{size}x{size}/korvala.png"] = png_bytes(smooth_icon(size))
    return out


def main(argv):
    check = argv[1:] == ["--check"]
    if argv[1:] and not check:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    stale = []
    for path, data in pictures().items():
        if check:
            if not path.exists() or path.read_bytes() != data:
                stale.append(str(path.relative_to(UI.parent)))
        else:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(data)
    if stale:
        print("draw.py: these pictures differ from their drawing (run ui/pictures/draw.py):",
              *stale, sep="\n  ", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
