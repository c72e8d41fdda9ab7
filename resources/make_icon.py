#!/usr/bin/env python3
"""Writes Tarvane.ico: a 32 x 32, 256-colour icon of a cube seen from the front, its front face
white and its top and right faces green. Draws the picture from three polygons, so the icon is
made by the build and no binary of unknown origin is kept. Standard library only."""

import struct
import sys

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


def face_at(x, y):
    """The face that covers the pixel's centre, or None."""
    for polygon, colour in FACES:
        if inside(polygon, x + 0.5, y + 0.5):
            return polygon, colour
    return None


def picture():
    """Rows of palette indices, top row first, and rows of transparency flags."""
    pixels = [[0] * SIZE for _ in range(SIZE)]
    clear = [[True] * SIZE for _ in range(SIZE)]
    for y in range(SIZE):
        for x in range(SIZE):
            found = face_at(x, y)
            if found is None:
                continue
            polygon, colour = found
            clear[y][x] = False
            # A pixel whose neighbour lies outside its face is on an edge of the cube.
            edge = any(
                face_at(x + dx, y + dy) is None or face_at(x + dx, y + dy)[0] is not polygon
                for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))
                if 0 <= x + dx < SIZE and 0 <= y + dy < SIZE
            ) or x in (0, SIZE - 1) or y in (0, SIZE - 1)
            pixels[y][x] = EDGE if edge else colour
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


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_icon.py OUTPUT.ico")
    with open(sys.argv[1], "wb") as out:
        out.write(icon_bytes())


if __name__ == "__main__":
    main()
