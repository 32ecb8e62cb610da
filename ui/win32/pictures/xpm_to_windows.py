#!/usr/bin/env python3
"""Writes an XPM picture as a Windows bitmap (.bmp, 8 bits a pixel) or icon (.ico, 4 bits a pixel,
opaque), so that the program's pictures exist once, as the XPM files the Qt program reads.

    xpm_to_windows.py PICTURE.xpm OUTPUT.bmp|OUTPUT.ico
"""
import re
import struct
import sys


def read_xpm(path):
    """The picture's width, height, palette [(r, g, b)] and rows of palette indices."""
    with open(path, encoding="ascii") as xpm:
        text = re.sub(r"/\*.*?\*/", "", xpm.read(), flags=re.S)
    strings = re.findall(r'"((?:[^"\\]|\\.)*)"', text)
    width, height, colours, per_pixel = (int(v) for v in strings[0].split()[:4])
    palette, index_of = [], {}
    for line in strings[1 : 1 + colours]:
        key, fields = line[:per_pixel], line[per_pixel:].split()
        value = fields[fields.index("c") + 1]
        if not re.fullmatch(r"#[0-9A-Fa-f]{6}", value):
            sys.exit(f"{path}: colour {value!r} is not #RRGGBB")
        index_of[key] = len(palette)
        palette.append(tuple(int(value[i : i + 2], 16) for i in (1, 3, 5)))
    rows = []
    for line in strings[1 + colours : 1 + colours + height]:
        rows.append([index_of[line[i : i + per_pixel]] for i in range(0, width * per_pixel, per_pixel)])
    if len(rows) != height or any(len(row) != width for row in rows):
        sys.exit(f"{path}: the pixels do not match the size")
    return width, height, palette, rows


def packed_rows(rows, bits):
    """The rows bottom-up, as a DIB keeps them, each padded to four bytes."""
    data = b""
    for row in reversed(rows):
        if bits == 8:
            line = bytes(row)
        else:
            line = bytes((row[i] << 4) | (row[i + 1] if i + 1 < len(row) else 0)
                         for i in range(0, len(row), 2))
        data += line + b"\0" * (-len(line) % 4)
    return data


def info_header(width, height, bits, colours, image_size):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, image_size, 0, 0, colours,
                       0)


def palette_bytes(palette, count):
    entries = palette + [(0, 0, 0)] * (count - len(palette))
    return b"".join(struct.pack("BBBB", b, g, r, 0) for r, g, b in entries)


def bitmap(width, height, palette, rows):
    pixels = packed_rows(rows, 8)
    body = info_header(width, height, 8, len(palette), len(pixels)) + palette_bytes(
        palette, len(palette))
    offset = 14 + len(body)
    return struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset) + body + pixels


def icon(width, height, palette, rows):
    if len(palette) > 16:
        sys.exit("an icon of 16 colours takes at most 16")
    pixels = packed_rows(rows, 4)
    mask = b"\0" * (((width + 31) // 32 * 4) * height)  # every pixel opaque
    image = (info_header(width, 2 * height, 4, 0, len(pixels) + len(mask)) +
             palette_bytes(palette, 16) + pixels + mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", width, height, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def main():
    source, target = sys.argv[1], sys.argv[2]
    picture = read_xpm(source)
    data = icon(*picture) if target.endswith(".ico") else bitmap(*picture)
    with open(target, "wb") as out:
        out.write(data)


if __name__ == "__main__":
    main()
