#!/usr/bin/env python3
"""Draws Tarvane's icon: a cube seen from the front, its front face white and its top and right
faces green. Writes the Windows icon (32 x 32, 256 colours) or, for the Linux program, PNG files
at the sizes a desktop's icon theme asks for. Draws the picture from three polygons, so the icons
are made by the build and no binary of unknown origin is kept. Standard library only."""

import os
import struct
import sys
import zlib

SIZE = 32

# The palette: index 0 stays black and fills the transparent pixels (the AND mask hides them).
WHITE, LIGHT_GREEN, DARK_GREEN, EDGE = 1, 2, 3, 4
PALETTE = {
    WHITE: (255, 255, 255),
    LIGHT_GREEN: (40, 190, 60),
    DARK_GREEN: (0, 120, 30),
    EDGE: (40, 40, 40),
}

# The faces in pixel coordinates (y down): a 20-pixel front square, the depth drawn 8 pixels up
# and to the right.
FRONT = [(2, 10), (22, 10), (22, 30), (2, 30)]
TOP = [(2, 10), (10, 2), (30, 2), (22, 10)]
RIGHT = [(22, 10), (30, 2), (30, 22), (22, 30)]
FACES = [(FRONT, WHITE), (TOP, LIGHT_GREEN), (RIGHT, DARK_GREEN)]


def inside(polygon, x, y):
    """Whether the point lies inside the convex polygon or on its boundary."""
    sign = 0
    for (x1, y1), (x2, y2) in zip(polygon, polygon[1:] + polygon[:1]):
        cross = (x2 - x1) * (y - y1) - (y2 - y1) * (x - x1)
        if cross != 0:
            if sign == 0:
                sign = 1 if cross > 0 else -1
            elif (cross > 0) != (sign > 0):
                return False
    return True


def face_map(size):
    """For each pixel of a size x size picture, the index of the face covering its centre, or
    None. The polygons are drawn for 32 pixels and scaled."""
    scale = size / SIZE
    faces = [[None] * size for _ in range(size)]
    for y in range(size):
        for x in range(size):
            for index, (polygon, _) in enumerate(FACES):
                if inside(polygon, (x + 0.5) / scale, (y + 0.5) / scale):
                    faces[y][x] = index
                    break
    return faces


def picture(size=SIZE):
    """Rows of palette indices, top row first, and rows of transparency flags."""
    faces = face_map(size)
    # The edges are as thick at every size as they are at 32 pixels, measured in the drawing.
    reach = max(1, round(size / SIZE))
    pixels = [[0] * size for _ in range(size)]
    clear = [[True] * size for _ in range(size)]
    for y in range(size):
        for x in range(size):
            face = faces[y][x]
            if face is None:
                continue
            clear[y][x] = False
            # A pixel whose neighbour lies outside its face is on an edge of the cube.
            edge = any(
                faces[y + dy * step][x + dx * step] != face
                for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))
                for step in range(1, reach + 1)
                if 0 <= x + dx * step < size and 0 <= y + dy * step < size
            ) or x < reach or x >= size - reach or y < reach or y >= size - reach
            pixels[y][x] = EDGE if edge else FACES[face][1]
    return pixels, clear


def icon_bytes():
    pixels, clear = picture()
    palette = b"".join(
        struct.pack("<4B", *reversed(PALETTE.get(i, (0, 0, 0))), 0) for i in range(256)
    )
    # Both bitmaps run bottom-up; each row is padded to a multiple of four bytes.
    xor = b"".join(bytes(row) for row in reversed(pixels))
    mask_rows = []
    for row in reversed(clear):
        bits = 0
        for x, transparent in enumerate(row):
            if transparent:
                bits |= 1 << (SIZE - 1 - x)
        mask_rows.append(struct.pack(">I", bits))
    mask = b"".join(mask_rows)
    header = struct.pack(
        "<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 8, 0, len(xor) + len(mask), 0, 0, 256, 0
    )
    image = header + palette + xor + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 8, len(image), 6 + 16)
    return directory + entry + image


def png_bytes(size):
    """The picture as an RGBA PNG, transparent around the cube."""
    pixels, clear = picture(size)
    rows = b"".join(
        b"\0"
        + b"".join(
            bytes((0, 0, 0, 0)) if transparent else bytes(PALETTE[index] + (255,))
            for index, transparent in zip(row, clear_row)
        )
        for row, clear_row in zip(pixels, clear)
    )

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", header)
        + chunk(b"IDAT", zlib.compress(rows, 9))
        + chunk(b"IEND", b"")
    )


def write_theme(folder, sizes):
    """folder/hicolor/NxN/apps/tarvane.png for each size: the layout of an icon theme."""
    for size in sizes:
        apps = os.path.join(folder, "hicolor", f"{size}x{size}", "apps")
        os.makedirs(apps, exist_ok=True)
        with open(os.path.join(apps, "tarvane.png"), "wb") as out:
            out.write(png_bytes(size))


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "--png-theme":
        write_theme(sys.argv[2], [int(size) for size in sys.argv[3:]])
        return
    if len(sys.argv) != 2:
        sys.exit("usage: make_icon.py OUTPUT.ico | make_icon.py --png-theme FOLDER SIZE...")
    with open(sys.argv[1], "wb") as out:
        out.write(icon_bytes())


if __name__ == "__main__":
    main()
