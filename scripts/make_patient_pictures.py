#!/usr/bin/env python3
"""Draws the demo patients' portraits into content/Patients as PNG files.

Plain generated portraits (background, shoulders, head, hair and a few features), one look per
patient, so the demo needs no pictures from elsewhere. Standard library only; the output is the
same on every run. Usage: scripts/make_patient_pictures.py [output folder]
"""

import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 200, 240


class Canvas:
    def __init__(self, top, bottom):
        # A vertical gradient from `top` to `bottom` as the background.
        self.rows = []
        for y in range(HEIGHT):
            t = y / (HEIGHT - 1)
            colour = tuple(round(a + (b - a) * t) for a, b in zip(top, bottom))
            self.rows.append(bytearray(bytes(colour) * WIDTH))

    def dot(self, x, y, colour):
        if 0 <= x < WIDTH and 0 <= y < HEIGHT:
            self.rows[y][3 * x:3 * x + 3] = bytes(colour)

    def ellipse(self, cx, cy, rx, ry, colour, clip=None):
        """A filled ellipse; `clip(x, y)` may refuse single pixels."""
        for y in range(int(cy - ry), int(cy + ry) + 1):
            for x in range(int(cx - rx), int(cx + rx) + 1):
                if ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1 and (clip is None or clip(x, y)):
                    self.dot(x, y, colour)

    def ring(self, cx, cy, r, thickness, colour):
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
                if r - thickness <= d <= r:
                    self.dot(x, y, colour)

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.dot(x, y, colour)

    def png(self):
        raw = b"".join(b"\x00" + bytes(row) for row in self.rows)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def darker(colour, factor=0.7):
    return tuple(round(c * factor) for c in colour)


def portrait(p):
    c = Canvas(p["top"], p["bottom"])
    skin, hair = p["skin"], p["hair"]
    cx, cy = 100, 100  # centre of the face
    style = p["hair_style"]

    if style == "long":  # hair falling behind the shoulders
        c.ellipse(cx, cy + 25, 58, 85, hair)
    c.ellipse(cx, 262, 95, 75, p["shirt"])  # shoulders
    c.ellipse(cx, 192, 30, 12, darker(p["shirt"], 0.8))  # collar shadow
    c.rect(cx - 17, 140, cx + 18, 190, darker(skin, 0.9))  # neck
    if style == "bun":
        c.ellipse(cx, cy - 62, 22, 18, hair)
    if style == "curly":
        for i in range(13):
            angle_x = [-50, -42, -30, -15, 0, 15, 30, 42, 50, -55, 55, -50, 50][i]
            angle_y = [-30, -48, -60, -66, -68, -66, -60, -48, -30, -5, -5, 20, 20][i]
            c.ellipse(cx + angle_x, cy + angle_y, 20, 20, hair)
    c.ellipse(cx - 47, cy + 5, 8, 13, darker(skin, 0.92))  # ears
    c.ellipse(cx + 47, cy + 5, 8, 13, darker(skin, 0.92))
    c.ellipse(cx, cy, 46, 58, skin)  # face

    if style in ("short", "long", "bun"):  # hair over the top of the head
        c.ellipse(cx, cy - 30, 50, 36, hair, clip=lambda x, y: y < cy - 28 + abs(x - cx) * 0.35)
    elif style == "receding":
        for side in (-1, 1):  # temples and sides, the crown bare
            c.ellipse(cx + side * 40, cy - 22, 11, 26, hair)
    elif style == "bald":
        for side in (-1, 1):
            c.ellipse(cx + side * 42, cy - 5, 9, 20, hair)

    if p.get("beard"):
        c.ellipse(cx, cy + 30, 44, 32, hair, clip=lambda x, y: y > cy + 18)
    eye_y = cy - 4
    for side in (-1, 1):
        c.ellipse(cx + side * 18, eye_y, 7, 5, (250, 250, 250))
        c.ellipse(cx + side * 18, eye_y, 3, 4, p.get("eyes", (60, 40, 30)))
        c.rect(cx + side * 18 - 9, eye_y - 13, cx + side * 18 + 9, eye_y - 10, darker(hair, 0.9))
    c.ellipse(cx, cy + 14, 5, 8, darker(skin, 0.85))  # nose
    if p.get("moustache"):
        c.ellipse(cx, cy + 26, 17, 5, hair)
    c.ellipse(cx, cy + 34, 14, 4, p.get("lips", darker(skin, 0.6)))  # mouth
    if p.get("glasses"):
        for side in (-1, 1):
            c.ring(cx + side * 18, eye_y, 13, 2.5, (40, 40, 45))
        c.rect(cx - 6, eye_y - 2, cx + 6, eye_y + 1, (40, 40, 45))
    return c.png()


PATIENTS = {
    "ellis": dict(top=(196, 214, 236), bottom=(140, 168, 206), skin=(240, 208, 186),
                  hair=(206, 206, 210), hair_style="bun", shirt=(122, 78, 140), glasses=True),
    "okafor": dict(top=(246, 196, 140), bottom=(214, 140, 84), skin=(110, 72, 50),
                   hair=(30, 24, 22), hair_style="short", shirt=(36, 128, 128), beard=True,
                   lips=(80, 46, 36)),
    "raman": dict(top=(190, 226, 190), bottom=(112, 170, 120), skin=(182, 130, 96),
                  hair=(26, 20, 22), hair_style="long", shirt=(232, 110, 96),
                  lips=(150, 70, 70)),
    "lindqvist": dict(top=(206, 212, 220), bottom=(150, 160, 176), skin=(246, 214, 196),
                      hair=(226, 200, 130), hair_style="receding", shirt=(40, 52, 92),
                      glasses=True, eyes=(70, 110, 160)),
    "whitfield": dict(top=(250, 214, 226), bottom=(226, 150, 180), skin=(250, 222, 206),
                      hair=(182, 76, 36), hair_style="long", shirt=(240, 206, 70),
                      eyes=(80, 120, 70), lips=(200, 100, 110)),
    "alvarez": dict(top=(236, 222, 190), bottom=(196, 176, 130), skin=(204, 150, 110),
                    hair=(60, 40, 28), hair_style="short", shirt=(176, 40, 44),
                    moustache=True),
    "fischer": dict(top=(222, 210, 240), bottom=(170, 150, 210), skin=(236, 196, 170),
                    hair=(112, 70, 40), hair_style="curly", shirt=(60, 140, 80),
                    lips=(180, 90, 90)),
    "brooks": dict(top=(170, 220, 214), bottom=(90, 160, 154), skin=(128, 86, 60),
                   hair=(200, 200, 200), hair_style="bald", shirt=(120, 84, 52),
                   beard=True, glasses=True, lips=(90, 54, 42)),
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "content", "Patients")
    os.makedirs(out, exist_ok=True)
    for name, look in PATIENTS.items():
        with open(os.path.join(out, name + ".png"), "wb") as f:
            f.write(portrait(look))


if __name__ == "__main__":
    main()
