#!/usr/bin/env python3
"""Draws the kit's window artwork into PNG files: the window skin, the title-bar and toolbar
button strips, the block icons, the help call's switches, pictures and colour wheel, and the
programs' icons in the desktop's sizes. Only the standard library is used; shapes are described as
point tests and anti-aliased by sampling each pixel 4 x 4 times. Run it from anywhere:
    python3 artwork/make_artwork.py
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLES = 4


def write_png(path, width, height, pixels):
    """pixels: list of rows, each a list of (r, g, b, a)."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def hex_rgb(text):
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.px = [[(0, 0, 0, 0) for _ in range(width)] for _ in range(height)]

    def blend(self, x, y, color, coverage):
        if coverage <= 0 or not (0 <= x < self.width and 0 <= y < self.height):
            return
        r, g, b = color[:3]
        a = (color[3] / 255.0 if len(color) > 3 else 1.0) * coverage
        dr, dg, db, da = self.px[y][x]
        da /= 255.0
        out_a = a + da * (1 - a)
        if out_a <= 0:
            return
        mixc = lambda s, d: (s * a + d * da * (1 - a)) / out_a
        self.px[y][x] = (round(mixc(r, dr)), round(mixc(g, dg)), round(mixc(b, db)), round(out_a * 255))

    def shape(self, inside, color, box=None):
        """Fills the points for which inside(x, y) holds; color may be a function of (x, y)."""
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        for y in range(max(0, int(y0)), min(self.height, int(math.ceil(y1)))):
            for x in range(max(0, int(x0)), min(self.width, int(math.ceil(x1)))):
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        if inside(x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES):
                            hits += 1
                if hits:
                    c = color(x + 0.5, y + 0.5) if callable(color) else color
                    self.blend(x, y, c, hits / (SAMPLES * SAMPLES))

    def paste(self, other, ox, oy):
        for y in range(other.height):
            for x in range(other.width):
                self.px[oy + y][ox + x] = other.px[y][x]

    def save(self, path):
        write_png(path, self.width, self.height, self.px)


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def segment(ax, ay, bx, by, w):
    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        px, py = ax + t * dx, ay + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (w / 2) ** 2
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


def ring(cx, cy, r, w, gap_from=None, gap_to=None):
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if abs(d - r) > w / 2:
            return False
        if gap_from is None:
            return True
        angle = math.degrees(math.atan2(y - cy, x - cx)) % 360
        return not (gap_from <= angle <= gap_to)
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


# The window skin ------------------------------------------------------------------------------

TITLE_TOP = hex_rgb("#3B4150")
TITLE_BOTTOM = hex_rgb("#272B35")
BORDER = hex_rgb("#272B35")
CLIENT = hex_rgb("#F4F5F7")
ACCENT = hex_rgb("#E29709")


def window_skin():
    size, cell, title, border = 120, 40, 34, 5
    c = Canvas(size, size)
    outline = rounded_rect(0, 0, size, size, 7)

    def color(x, y):
        in_title = y < title - 1 or (y < cell and False)
        if y < title - 2:
            return mix(TITLE_TOP, TITLE_BOTTOM, y / (title - 2))
        if y < title - 1:
            return ACCENT
        if y < title:
            return mix(ACCENT, BORDER, 0.5)
        if x < border or x >= size - border or y >= size - border:
            return BORDER
        return CLIENT if not in_title else BORDER

    c.shape(outline, color)
    # A one-pixel highlight along the top edge gives the bar some depth.
    c.shape(minus(rounded_rect(0, 0, size, size, 7), rounded_rect(0, 1, size, size, 7)), (0x5A, 0x61, 0x73, 200),
            box=(0, 0, size, 3))
    # A thin inner line around the client area frames the content.
    inner = minus(rounded_rect(border - 1, title - 0.01, size - border + 1, size - border + 1, 0),
                  rounded_rect(border, title, size - border, size - border, 0))
    c.shape(inner, (0x1C, 0x1F, 0x26, 255), box=(0, title - 1, size, size))
    return c


def title_button(glyph):
    frames = Canvas(96, 24)
    styles = [
        (None, (0xC9, 0xCD, 0xD6, 255), 0),
        ((0x4C, 0x53, 0x64, 255), (0xFF, 0xFF, 0xFF, 255), 0),
        ((0x1B, 0x1E, 0x25, 255), (0xFF, 0xFF, 0xFF, 255), 1),
        (None, (0x5E, 0x64, 0x72, 255), 0),
    ]
    for index, (background, ink, shift) in enumerate(styles):
        f = Canvas(24, 24)
        if background:
            if glyph == "close" and index in (1, 2):
                background = (0xC4, 0x3C, 0x3C, 255) if index == 1 else (0x9A, 0x2A, 0x2A, 255)
            f.shape(rounded_rect(1, 1, 23, 23, 4), background)
        cx, cy = 12, 12 + shift
        if glyph == "close":
            f.shape(union(segment(cx - 5, cy - 5, cx + 5, cy + 5, 1.8), segment(cx - 5, cy + 5, cx + 5, cy - 5, 1.8)), ink)
        elif glyph == "minimize":
            f.shape(segment(cx - 5, cy + 4, cx + 5, cy + 4, 2), ink)
        else:
            f.shape(minus(rounded_rect(cx - 6, cy - 6, cx + 6, cy + 6, 1.5), rounded_rect(cx - 4.3, cy - 3.3, cx + 4.3, cy + 4.3, 0.5)),
                    ink)
        frames.paste(f, index * 24, 0)
    return frames


# Toolbar buttons -------------------------------------------------------------------------------

def toolbar_button(base_hex):
    base = hex_rgb(base_hex)
    strip = Canvas(308, 26)
    grey = (0x6A, 0x66, 0x67)
    looks = [
        (base, 0.18, 0),
        (mix(base, (255, 255, 255), 0.18), 0.22, 0),
        (mix(base, (0, 0, 0), 0.22), 0.0, 1),
        (grey, 0.08, 0),
    ]
    for index, (color, gloss, shift) in enumerate(looks):
        f = Canvas(77, 26)
        edge = mix(color, (0, 0, 0), 0.35)
        f.shape(rounded_rect(0.5, 0.5, 76.5, 25.5, 5), edge + (255,))
        top = mix(color, (255, 255, 255), gloss)
        f.shape(rounded_rect(1.5, 1.5 + shift, 75.5, 24.5, 4), lambda x, y, t=top, c=color: mix(t, c, min(1, y / 24)) + (255,))
        strip.paste(f, index * 77, 0)
    return strip


# Block icons -----------------------------------------------------------------------------------

WHITE = (0xFF, 0xFF, 0xFF, 255)


def block_icon(kind):
    c = Canvas(30, 30)
    tint = {
        "setup": "#2F5F2B", "execute": "#5C6F69", "if": "#2C4C7A", "ifelse": "#2C4C7A", "while": "#A86C00",
    }[kind]
    c.shape(rounded_rect(2, 2, 28, 28, 6), hex_rgb(tint) + (255,))
    if kind == "setup":
        c.shape(polygon([(11, 8.5), (22, 15), (11, 21.5)]), WHITE)
    elif kind == "execute":
        c.shape(union(segment(9, 10, 14, 15, 2.2), segment(14, 15, 9, 20, 2.2), segment(16, 20, 22, 20, 2.2)), WHITE)
    elif kind == "if":
        diamond = polygon([(15, 7), (23, 15), (15, 23), (7, 15)])
        hole = polygon([(15, 10.2), (19.8, 15), (15, 19.8), (10.2, 15)])
        c.shape(minus(diamond, hole), WHITE)
        c.shape(ring(15, 15, 1.3, 2.6), WHITE)
    elif kind == "ifelse":
        c.shape(union(segment(15, 23, 15, 15, 2.2), segment(15, 15, 9, 9, 2.2), segment(15, 15, 21, 9, 2.2)), WHITE)
        c.shape(polygon([(7, 7), (12.5, 7.5), (7.5, 12.5)]), WHITE)
        c.shape(polygon([(23, 7), (17.5, 7.5), (22.5, 12.5)]), WHITE)
    elif kind == "while":
        c.shape(ring(15, 15, 6.5, 2.4, 300, 350), WHITE)
        c.shape(polygon([(18.2, 5.2), (24.5, 9.5), (17.5, 12.5)]), WHITE)
    return c


# The help call's pictures -----------------------------------------------------------------------

def switch_strip(glyph):
    """Six 24 x 24 frames: on, on hovered, on disabled, off, off hovered, off disabled."""
    strip = Canvas(144, 24)
    on = hex_rgb("#E29709")
    looks = [
        (on + (255,), WHITE), (mix(on, (255, 255, 255), 0.25) + (255,), WHITE), ((0x8A, 0x7A, 0x5A, 255), (0xD0, 0xD0, 0xD0, 255)),
        (None, (0xC9, 0xCD, 0xD6, 255)), ((0x4C, 0x53, 0x64, 255), WHITE), (None, (0x5E, 0x64, 0x72, 255)),
    ]
    for index, (background, ink) in enumerate(looks):
        f = Canvas(24, 24)
        if background:
            f.shape(rounded_rect(1, 1, 23, 23, 4), background)
        if glyph == "pin":
            f.shape(union(rounded_rect(8, 4, 16, 12, 1.5), polygon([(6, 12), (18, 12), (15, 15), (9, 15)]),
                          segment(12, 15, 12, 21, 1.8)), ink)
        else:
            f.shape(minus(rounded_rect(6, 11, 18, 20, 2), rounded_rect(11, 14, 13, 17, 0.5)), ink)
            gap = 0 if index < 3 else 4
            f.shape(ring(12, 10 - gap / 2, 4, 2, 10 if gap else None, 80 if gap else None), ink, box=(0, 0, 24, 12))
        strip.paste(f, index * 24, 0)
    return strip


def picture_button(kind):
    """Four 96 x 72 frames (normal, hovered, pressed, disabled) of a friendly illustration."""
    strip = Canvas(384, 72)
    sky = hex_rgb("#4F8DD6") if kind == "connecting" else hex_rgb("#5BB07A")
    for index in range(4):
        f = Canvas(96, 72)
        base = [sky, mix(sky, (255, 255, 255), 0.2), mix(sky, (0, 0, 0), 0.2), (0x9A, 0x9E, 0xA8)][index]
        shift = 1 if index == 2 else 0
        f.shape(rounded_rect(2, 2 + shift, 94, 70, 14), lambda x, y, b=base: mix(mix(b, (255, 255, 255), 0.25), b, y / 70) + (255,))
        cx, cy = 48, 36 + shift
        if kind == "connecting":
            # A computer whose signal waves reach out.
            f.shape(rounded_rect(cx - 22, cy - 16, cx + 2, cy + 4, 3), WHITE)
            f.shape(rounded_rect(cx - 19, cy - 13, cx - 1, cy + 1, 1), base + (255,))
            f.shape(rounded_rect(cx - 14, cy + 6, cx - 6, cy + 9, 1), WHITE)
            for r in (8, 14, 20):
                f.shape(ring(cx + 4, cy - 6, r, 2.6, 35, 325), WHITE, box=(cx + 4, cy - 30, 96, cy + 18))
        else:
            # A clock: the teacher will come soon.
            f.shape(ring(cx, cy, 22, 4), WHITE)
            f.shape(union(segment(cx, cy, cx, cy - 14, 3.4), segment(cx, cy, cx + 10, cy + 5, 3.4)), WHITE)
            for dx, dy in ((0, -17), (17, 0), (0, 17), (-17, 0)):
                f.shape(ring(cx + dx, cy + dy, 1, 2.6), WHITE)
            f.shape(ring(cx, cy, 1.5, 3), base + (255,))
        strip.paste(f, index * 96, 0)
    return strip


def colour_wheel():
    """Hue around the wheel, white at the middle, transparent outside."""
    size = 100
    c = Canvas(size, size)

    def color(x, y):
        dx, dy = x - size / 2, y - size / 2
        hue = (math.degrees(math.atan2(dy, dx)) % 360) / 60.0
        sat = min(1.0, math.hypot(dx, dy) / (size / 2 - 2))
        i = int(hue) % 6
        f = hue - int(hue)
        rgb = [(1, f, 0), (1 - f, 1, 0), (0, 1, f), (0, 1 - f, 1), (f, 0, 1), (1, 0, 1 - f)][i]
        return tuple(round(255 * (1 - sat + sat * v)) for v in rgb) + (255,)

    c.shape(lambda x, y: math.hypot(x - size / 2, y - size / 2) <= size / 2 - 1, color)
    return c


# The programs' icons ---------------------------------------------------------------------------

ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)


def app_icon(kind, size):
    """A rounded tile with the program's sign, drawn on a 256 grid and scaled to size."""
    k = size / 256.0
    c = Canvas(size, size)
    top, bottom = {"orvexcode": ("#3C7DD9", "#1F4E9C"), "orvexcode-boardsim": ("#8A5CD0", "#563393"),
                   "teacherview": ("#F0993C", "#C0641C")}[kind]
    top, bottom = hex_rgb(top), hex_rgb(bottom)
    c.shape(rounded_rect(8 * k, 8 * k, 248 * k, 248 * k, 48 * k), lambda x, y: mix(top, bottom, y / size) + (255,))
    white = (255, 255, 255, 255)
    if kind == "teacherview":
        # A speech bubble with three dots: a question being answered.
        c.shape(union(rounded_rect(44 * k, 56 * k, 212 * k, 168 * k, 36 * k),
                      polygon([(80 * k, 160 * k), (124 * k, 160 * k), (72 * k, 212 * k)])), white)
        for cx in (88, 128, 168):
            c.shape(ring(cx * k, 112 * k, 6 * k, 12 * k), bottom + (255,))
        return c
    # The board: a chip with pins on two sides, and the run sign on it.
    pins = [rounded_rect((x - 7) * k, 40 * k, (x + 7) * k, 216 * k, 4 * k) for x in (88, 128, 168)]
    c.shape(union(*pins), white)
    c.shape(rounded_rect(56 * k, 64 * k, 200 * k, 192 * k, 20 * k), (40, 44, 52, 255))
    sign = "#7ED46B" if kind == "orvexcode" else "#E6D15A"
    c.shape(polygon([(108 * k, 96 * k), (108 * k, 160 * k), (160 * k, 128 * k)]), hex_rgb(sign) + (255,))
    if kind == "orvexcode-boardsim":
        # A dashed outline: the board is not really there.
        def dashed(x, y):
            angle = math.degrees(math.atan2(y - 128 * k, x - 128 * k)) % 360
            return abs(math.hypot(x - 128 * k, y - 128 * k) - 104 * k) <= 5 * k and int(angle / 15) % 2 == 0
        c.shape(dashed, white)
    return c


def main():
    skins = os.path.join(HERE, "skins")
    blocks = os.path.join(HERE, "blocks")
    os.makedirs(skins, exist_ok=True)
    os.makedirs(blocks, exist_ok=True)
    window_skin().save(os.path.join(skins, "window.png"))
    for glyph in ("close", "minimize", "maximize"):
        title_button(glyph).save(os.path.join(skins, glyph + ".png"))
    for name, color in (("run", "#4F8849"), ("stop", "#B8453F"), ("showcode", "#496EA0"), ("close", "#6E6A78")):
        toolbar_button(color).save(os.path.join(blocks, "toolbar_" + name + ".png"))
    for index, kind in enumerate(("setup", "execute", "if", "ifelse", "while")):
        block_icon(kind).save(os.path.join(blocks, "block%d_%s.png" % (index, kind)))
    velotap = os.path.join(HERE, "velotap")
    os.makedirs(velotap, exist_ok=True)
    for glyph in ("pin", "lock"):
        switch_strip(glyph).save(os.path.join(velotap, glyph + ".png"))
    for kind in ("connecting", "waiting"):
        picture_button(kind).save(os.path.join(velotap, kind + ".png"))
    colour_wheel().save(os.path.join(velotap, "wheel.png"))
    for size in ICON_SIZES:
        folder = os.path.join(HERE, "icons", str(size))
        os.makedirs(folder, exist_ok=True)
        for kind in ("orvexcode", "orvexcode-boardsim", "teacherview"):
            app_icon(kind, size).save(os.path.join(folder, kind + ".png"))


if __name__ == "__main__":
    main()
