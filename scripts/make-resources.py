#!/usr/bin/env python3
"""Writes the toolbar glyphs and the program icon into resources/.

Every picture below is drawn one character per pixel, top row first. The
generated files are committed; run this again after changing a picture:

    python3 scripts/make-resources.py
"""

import pathlib
import struct
import sys

# The standard 16-colour VGA palette, in palette order: character, RGB.
LEGEND = [
    ("k", (0, 0, 0)),        # black
    ("m", (128, 0, 0)),      # maroon
    ("g", (0, 128, 0)),      # green
    (".", (128, 128, 0)),    # olive: background, drawn transparently
    ("n", (0, 0, 128)),      # navy
    ("p", (128, 0, 128)),    # purple
    ("t", (0, 128, 128)),    # teal
    ("s", (192, 192, 192)),  # silver
    ("d", (128, 128, 128)),  # dark grey
    ("r", (255, 0, 0)),      # red
    ("l", (0, 255, 0)),      # lime
    ("y", (255, 255, 0)),    # yellow
    ("b", (0, 0, 255)),      # blue
    ("f", (255, 0, 255)),    # fuchsia
    ("c", (0, 255, 255)),    # cyan
    ("w", (255, 255, 255)),  # white
]
INDEX = {ch: i for i, (ch, _) in enumerate(LEGEND)}
BACKGROUND = "."

GLYPH_SIZE = 20

GLYPHS = {
    # Re-read the folder: a folder with a circular arrow.
    "read": [
        "....................",
        "....................",
        ".kkkkk..............",
        "kywyyyk.............",
        "kyyyyyykkkkkkk......",
        "kwwwwwwwwwwwwwk.....",
        "kwyyyyyyy....yk.....",
        "kwyyyyy...gg.yk.....",
        "kwyyyy..gggg.y..gg..",
        "kwyyyy.gggyyyy.gggg.",
        "kwyyy..ggyyyyygggggg",
        "kwyyy.ggyyyyyyk.gg..",
        "kwyyy.ggyyyyyyk.gg..",
        "kwyyy.ggyyyyyyk.gg..",
        "kkkkk.ggkkkkkkk.gg..",
        ".......gg......gg...",
        ".......ggg....ggg...",
        "........gggggggg....",
        "..........gggg......",
        "....................",
    ],
    # Stop: a red octagon with a white cross.
    "stop": [
        "....................",
        "....................",
        "......mmmmmmmm......",
        ".....mrrrrrrrrm.....",
        "....mrrrrrrrrrrm....",
        "...mrrrrrrrrrrrrm...",
        "..mrrrwwrrrrwwrrrm..",
        "..mrrrwwwrrwwwrrrm..",
        "..mrrrrwwwwwwrrrrm..",
        "..mrrrrrwwwwrrrrrm..",
        "..mrrrrrwwwwrrrrrm..",
        "..mrrrrwwwwwwrrrrm..",
        "..mrrrwwwrrwwwrrrm..",
        "..mrrrwwrrrrwwrrrm..",
        "...mrrrrrrrrrrrrm...",
        "....mrrrrrrrrrrm....",
        ".....mrrrrrrrrm.....",
        "......mmmmmmmm......",
        "....................",
        "....................",
    ],
    # Thumbnail view: four little pictures.
    "icon": [
        "....................",
        ".kkkkkkkk..kkkkkkkk.",
        ".kccccyyk..kcccccck.",
        ".kccccyyk..kcccbcck.",
        ".kcgcccck..kccbbbck.",
        ".kgggccgk..kcbbbbbk.",
        ".kggggggk..kbbbbbbk.",
        ".kggggggk..knnnnnnk.",
        ".kkkkkkkk..kkkkkkkk.",
        "....................",
        "....................",
        ".kkkkkkkk..kkkkkkkk.",
        ".kcccccck..kyyyyyyk.",
        ".kccrrcck..kyyyyyyk.",
        ".kcrrrrck..kyyyyggk.",
        ".kccrrcck..kyyggggk.",
        ".kcccmcck..kggggggk.",
        ".kgggmggk..kggggggk.",
        ".kkkkkkkk..kkkkkkkk.",
        "....................",
    ],
    # Report view: a header and rows of columns.
    "report": [
        "....................",
        ".kkkkkkkkkkkkkkkkkk.",
        ".kssssssskssssssssk.",
        ".kddddddddddddddddk.",
        ".kwwwwwwwdwwwwwwwwk.",
        ".kwbbwkkwdwwkkkkwwk.",
        ".kwbbwwwwdwwwwwwwwk.",
        ".kwwwwwwwdwwwwwwwwk.",
        ".kwyywkkwdwwkkkwwwk.",
        ".kwyywwwwdwwwwwwwwk.",
        ".kwwwwwwwdwwwwwwwwk.",
        ".kwbbwkkwdwwkkkkkwk.",
        ".kwbbwwwwdwwwwwwwwk.",
        ".kwwwwwwwdwwwwwwwwk.",
        ".kwyywkkwdwwkkwwwwk.",
        ".kwyywwwwdwwwwwwwwk.",
        ".kwwwwwwwdwwwwwwwwk.",
        ".kkkkkkkkkkkkkkkkkk.",
        "....................",
        "....................",
    ],
    # Sort by name: "A" over "Z" and an arrow.
    "sortname": [
        "....................",
        "....................",
        "....nn..............",
        "...nnnn.......kk....",
        "...n..n.......kk....",
        "..nn..nn......kk....",
        "..nnnnnn......kk....",
        "..nn..nn......kk....",
        "..nn..nn......kk....",
        "..............kk....",
        "..............kk....",
        "..nnnnnn......kk....",
        "......nn......kk....",
        ".....nn.......kk....",
        "....nn.....kkkkkkkk.",
        "...nn.......kkkkkk..",
        "..nn.........kkkk...",
        "..nnnnnn......kk....",
        "....................",
        "....................",
    ],
    # Sort by type: different shapes, each with its list line.
    "sorttype": [
        "....k...............",
        "...kgk..............",
        "..kgggk....kkkkkkk..",
        ".kgggggk............",
        "kkkkkkkkk...........",
        "....................",
        "..kkkkk.............",
        "..kbbbk.............",
        "..kbbbk....kkkkkkk..",
        "..kbbbk.............",
        "..kkkkk.............",
        "....................",
        "...kkk..............",
        "..krrrk.............",
        ".krrrrrk............",
        ".krrrrrk...kkkkkkk..",
        ".krrrrrk............",
        "..krrrk.............",
        "...kkk..............",
        "....................",
    ],
    # Sort by size: bars of increasing height.
    "sortsize": [
        "....................",
        "....................",
        ".............kkkkk..",
        ".............kbbbk..",
        ".............kbbbk..",
        ".............kbbbk..",
        ".........kkkkkbbbk..",
        ".........kbbbkbbbk..",
        ".........kbbbkbbbk..",
        ".........kbbbkbbbk..",
        ".....kkkkkbbbkbbbk..",
        ".....kbbbkbbbkbbbk..",
        ".....kbbbkbbbkbbbk..",
        ".....kbbbkbbbkbbbk..",
        ".kkkkkbbbkbbbkbbbk..",
        ".kbbbkbbbkbbbkbbbk..",
        ".kbbbkbbbkbbbkbbbk..",
        ".kbbbkbbbkbbbkbbbk..",
        "kkkkkkkkkkkkkkkkkkkk",
        "....................",
    ],
    # Sort by date: a clock.
    "sortdate": [
        "....................",
        ".......kkkkkk.......",
        ".....kkwwwwwwkk.....",
        "....kwwwwkwwwwwk....",
        "...kwwwwwkwwwwwwk...",
        "..kwwwwwwkwwwwwwwk..",
        "..kwwwwwwkwwwwwwwk..",
        ".kwwwwwwwkwwwwwwwwk.",
        ".kwwwwwwwkwwwwwwwwk.",
        ".kwkwwwwwkwwwwwwkwk.",
        ".kwwwwwwwwkkkkwwwwk.",
        ".kwwwwwwwwwwwwwwwwk.",
        ".kwwwwwwwwwwwwwwwwk.",
        "..kwwwwwwwwwwwwwwk..",
        "..kwwwwwwwwwwwwwwk..",
        "...kwwwwwwwwwwwwk...",
        "....kwwwwwkwwwwk....",
        ".....kkwwwwwwkk.....",
        ".......kkkkkk.......",
        "....................",
    ],
    # Ascending: an upward arrow beside short-to-long lines.
    "sortup": [
        "....................",
        "....................",
        "....kk..............",
        "...kkkk.............",
        "..kkkkkk...kk.......",
        ".kkkkkkkk..kk.......",
        "....kk..............",
        "....kk.....kkkk.....",
        "....kk.....kkkk.....",
        "....kk..............",
        "....kk.....kkkkkk...",
        "....kk.....kkkkkk...",
        "....kk..............",
        "....kk.....kkkkkkkk.",
        "....kk.....kkkkkkkk.",
        "....kk..............",
        "....kk..............",
        "....................",
        "....................",
        "....................",
    ],
    # Descending: a downward arrow beside long-to-short lines.
    "sortdown": [
        "....................",
        "....................",
        "....................",
        "....kk..............",
        "....kk..............",
        "....kk.....kkkkkkkk.",
        "....kk.....kkkkkkkk.",
        "....kk..............",
        "....kk.....kkkkkk...",
        "....kk.....kkkkkk...",
        "....kk..............",
        "....kk.....kkkk.....",
        "....kk.....kkkk.....",
        "....kk..............",
        ".kkkkkkkk..kk.......",
        "..kkkkkk...kk.......",
        "...kkkk.............",
        "....kk..............",
        "....................",
        "....................",
    ],
}

# The program icon: a stack of photographs. "." is transparent here.
ICON = {
    32: [
        "................................",
        "................................",
        "................................",
        "................................",
        ".kkkkkkkkkkkkkkkkkkkk...........",
        ".kwwwwwwwwwwwwwwwwwwkd..........",
        ".kwwwwwwwwwwwwwwwwwwkd..........",
        ".kwwnnnwnnnnnnyynnwwkd..........",
        ".kwwnnnnnnnnnnyynnwwkd..........",
        ".kwwnnkkkkkkkkkkkkkkkkkkkk......",
        ".kwwnnkwwwwwwwwwwwwwwwwwwkd.....",
        ".kwwnnkwwwwwwwwwwwwwwwwwwkd.....",
        ".kwwnnkwwrrrrrrrrrryyrrwwkd.....",
        ".kwwttkwwrrrrrrrrryyyyrwwkd.....",
        ".kwwttkwwrrkkkkkkkkkkkkkkkkkkkk.",
        ".kwwttkwwrrkwwwwwwwwwwwwwwwwwwkd",
        ".kwwttkwwrrkwwwwwwwwwwwwwwwwwwkd",
        ".kwwwwkwwmmkwwccccccccccyyccwwkd",
        ".kwwwwkwwmmkwwcccccccccyyyycwwkd",
        ".kkkkkkwwmmkwwcccccccccyyyycwwkd",
        "..ddddkwwmmkwwccccccccccyyccwwkd",
        "......kwwmmkwwcccgccccccccccwwkd",
        "......kwwwwkwwccgggcccccgcccwwkd",
        "......kwwwwkwwcgggggccgggggcwwkd",
        "......kkkkkkwwggggggggggggggwwkd",
        ".......ddddkwwllgggglllgggllwwkd",
        "...........kwwllllllllllllllwwkd",
        "...........kwwwwwwwwwwwwwwwwwwkd",
        "...........kwwwwwwwwwwwwwwwwwwkd",
        "...........kkkkkkkkkkkkkkkkkkkkd",
        "............dddddddddddddddddddd",
        "................................",
    ],
    16: [
        "................",
        "................",
        "kkkkkkkkkk......",
        "kwwwwwwwwkd.....",
        "kwnkkkkkkkkkk...",
        "kwnkwwwwwwwwkd..",
        "kwnkwrrrryrwkd..",
        "kwtkwkkkkkkkkkk.",
        "kwwkwkwwwwwwwwkd",
        "kkkkwkwccccycwkd",
        ".ddkmkwcgccccwkd",
        "...kkkwgggcggwkd",
        "....dkwllllllwkd",
        ".....kwwwwwwwwkd",
        ".....kkkkkkkkkkd",
        "......dddddddddd",
    ],
}


def check(name, rows, size):
    if len(rows) != size or any(len(row) != size for row in rows):
        sys.exit(f"{name}: not {size} x {size}")
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            if ch not in INDEX:
                sys.exit(f"{name}: unknown colour {ch!r} at {x},{y}")


def palette():
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for _, (r, g, b) in LEGEND)


def packed_rows(rows, bits, pixel):
    """Bottom-up rows of `bits`-per-pixel values, each padded to 4 bytes."""
    out = bytearray()
    per_byte = 8 // bits
    for row in reversed(rows):
        values = [pixel(ch) for ch in row]
        values += [0] * (-len(values) % per_byte)
        line = bytearray()
        for i in range(0, len(values), per_byte):
            byte = 0
            for v in values[i:i + per_byte]:
                byte = (byte << bits) | v
            line.append(byte)
        line += b"\0" * (-len(line) % 4)
        out += line
    return bytes(out)


def info_header(width, height, image_size):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, image_size, 0, 0,
                       len(LEGEND), 0)


def bmp(rows):
    pixels = packed_rows(rows, 4, INDEX.__getitem__)
    header_size = 14 + 40 + 4 * len(LEGEND)
    return (struct.pack("<2sIHHI", b"BM", header_size + len(pixels), 0, 0, header_size)
            + info_header(len(rows), len(rows), len(pixels)) + palette() + pixels)


def ico(images):
    bodies = []
    for size, rows in images:
        # Transparent pixels: black in the colour image, set in the AND mask.
        colour = packed_rows(rows, 4, lambda ch: 0 if ch == BACKGROUND else INDEX[ch])
        mask = packed_rows(rows, 1, lambda ch: 1 if ch == BACKGROUND else 0)
        bodies.append(info_header(size, 2 * size, len(colour) + len(mask)) + palette()
                      + colour + mask)
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = len(out) + 16 * len(images)
    for (size, _), body in zip(images, bodies):
        out += struct.pack("<BBBBHHII", size, size, len(LEGEND), 0, 1, 4, len(body), offset)
        offset += len(body)
    return out + b"".join(bodies)


def main():
    target = pathlib.Path(__file__).resolve().parent.parent / "resources"
    target.mkdir(exist_ok=True)
    for name, rows in GLYPHS.items():
        check(name, rows, GLYPH_SIZE)
        # The toolbar takes the bottom-left pixel's colour as the transparent one.
        if rows[-1][0] != BACKGROUND:
            sys.exit(f"{name}: bottom-left pixel is not the background")
        (target / f"{name}.bmp").write_bytes(bmp(rows))
    images = sorted(ICON.items())
    for size, rows in images:
        check(f"icon {size}", rows, size)
    (target / "tessaline.ico").write_bytes(ico(images))


if __name__ == "__main__":
    main()
