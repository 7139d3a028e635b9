#!/usr/bin/env python3
"""Draws the default artwork images (one per kind of list) as 200x200 PNG files in this folder.

Each image is a rounded tile with a soft gradient and a simple light glyph, rasterised here from a few
geometric shapes with 3x3 supersampling. Run it again after changing a glyph; the PNGs are committed.
"""
import math
import os
import struct
import zlib

SIZE = 200
SS = 3  # supersampling per axis


def png(path, pixels):
    raw = bytearray()
    for y in range(SIZE):
        raw.append(0)
        raw.extend(pixels[y * SIZE * 4:(y + 1) * SIZE * 4])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
                  + chunk(b"IEND", b""))


# Shapes: functions (x, y) -> bool in a 0..1 square.
def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r0, r1):
    return lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1


def ellipse(cx, cy, rx, ry, angle):
    c, s = math.cos(angle), math.sin(angle)

    def inside(x, y):
        dx, dy = x - cx, y - cy
        u, v = dx * c + dy * s, -dx * s + dy * c
        return (u / rx) ** 2 + (v / ry) ** 2 <= 1.0
    return inside


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def capsule(x0, y0, x1, y1, r):
    def inside(x, y):
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        px, py = x0 + t * dx - x, y0 + t * dy - y
        return px * px + py * py <= r * r
    return inside


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(shape, hole):
    return lambda x, y: shape(x, y) and not hole(x, y)


def rounded_tile(x, y, r=0.12):
    cx = min(max(x, r), 1 - r)
    cy = min(max(y, r), 1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def note(cx, cy, scale=1.0):
    head = ellipse(cx, cy, 0.085 * scale, 0.06 * scale, -0.45)
    stem = rect(cx + 0.055 * scale, cy - 0.36 * scale, cx + 0.085 * scale, cy - 0.01 * scale)
    flag = capsule(cx + 0.07 * scale, cy - 0.35 * scale, cx + 0.19 * scale, cy - 0.22 * scale, 0.022 * scale)
    return union(head, stem, flag)


def sine_samples():
    shapes = []
    steps = 60
    for i in range(steps):
        t0, t1 = i / steps, (i + 1) / steps
        x0, x1 = 0.18 + 0.64 * t0, 0.18 + 0.64 * t1
        y0, y1 = 0.5 - 0.2 * math.sin(2 * math.pi * t0), 0.5 - 0.2 * math.sin(2 * math.pi * t1)
        shapes.append(capsule(x0, y0, x1, y1, 0.012))
    for i in range(9):
        t = i / 8
        shapes.append(circle(0.18 + 0.64 * t, 0.5 - 0.2 * math.sin(2 * math.pi * t), 0.028))
    return union(*shapes)


GLYPHS = {
    "ArtworkSongs": note(0.44, 0.64, 1.25),
    "ArtworkPlaylists": union(capsule(0.2, 0.3, 0.62, 0.3, 0.025), capsule(0.2, 0.43, 0.62, 0.43, 0.025),
                              capsule(0.2, 0.56, 0.48, 0.56, 0.025), note(0.62, 0.74, 0.8)),
    "ArtworkArtists": union(circle(0.5, 0.36, 0.14),
                            minus(ellipse(0.5, 0.82, 0.27, 0.24, 0.0), rect(0.0, 0.8, 1.0, 1.0))),
    "ArtworkAlbums": union(minus(circle(0.5, 0.5, 0.32), circle(0.5, 0.5, 0.11)), circle(0.5, 0.5, 0.035)),
    "ArtworkGenres": minus(polygon([(0.2, 0.42), (0.42, 0.2), (0.8, 0.2), (0.8, 0.58), (0.58, 0.8), (0.2, 0.8)]),
                           circle(0.66, 0.34, 0.05)),
    "ArtworkCompilations": union(minus(circle(0.4, 0.52, 0.24), circle(0.4, 0.52, 0.07)),
                                 minus(ring(0.6, 0.48, 0.0, 0.24), ring(0.4, 0.52, 0.0, 0.27)),
                                 minus(circle(0.6, 0.48, 0.24), circle(0.4, 0.52, 0.27))),
    "ArtworkComposers": union(*[capsule(0.15, 0.3 + 0.1 * i, 0.85, 0.3 + 0.1 * i, 0.009) for i in range(5)],
                              note(0.5, 0.6, 1.0)),
    "ArtworkFormats": union(minus(polygon([(0.27, 0.16), (0.6, 0.16), (0.74, 0.3), (0.74, 0.84), (0.27, 0.84)]),
                                  polygon([(0.6, 0.16), (0.74, 0.3), (0.6, 0.3)])),
                            ),
    "ArtworkSamplingRates": sine_samples(),
}

# A document needs lines on it: cut three rows out of the page.
GLYPHS["ArtworkFormats"] = minus(GLYPHS["ArtworkFormats"],
                                 union(capsule(0.35, 0.45, 0.66, 0.45, 0.018), capsule(0.35, 0.57, 0.66, 0.57, 0.018),
                                       capsule(0.35, 0.69, 0.56, 0.69, 0.018)))

TOP = (74, 86, 112)
BOTTOM = (38, 44, 62)
GLYPH = (236, 240, 248)


def draw(glyph):
    pixels = bytearray(SIZE * SIZE * 4)
    n = SS * SS
    for py in range(SIZE):
        for px in range(SIZE):
            tile = mark = 0
            for sy in range(SS):
                for sx in range(SS):
                    x = (px + (sx + 0.5) / SS) / SIZE
                    y = (py + (sy + 0.5) / SS) / SIZE
                    if rounded_tile(x, y):
                        tile += 1
                        if glyph(x, y):
                            mark += 1
            t = py / (SIZE - 1)
            base = [TOP[i] * (1 - t) + BOTTOM[i] * t for i in range(3)]
            colour = [base[i] + (GLYPH[i] - base[i]) * (mark / tile if tile else 0) for i in range(3)]
            o = (py * SIZE + px) * 4
            pixels[o:o + 4] = bytes([round(colour[0]), round(colour[1]), round(colour[2]), round(255 * tile / n)])
    return pixels


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for name, glyph in GLYPHS.items():
        png(os.path.join(here, name + ".png"), draw(glyph))
        print(name)
