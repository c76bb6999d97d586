#!/usr/bin/env python3
"""Draws the skin images of the controls (bitmap and PNG resources by id, and the named files of
img/black/ and img/white/) and writes them with a C++ source that builds them into the program.

Usage: make_skin_images.py <program-dir> <out.cpp> <resource-copy-dir>
The named files go under <program-dir>/img/; copies of the resources under <resource-copy-dir>.
Everything is drawn here from simple shapes; no image comes from elsewhere.
"""
import os
import struct
import sys
import zlib

MAGENTA = (255, 0, 255, 255)
WHITE = (255, 255, 255, 255)
BLACK = (0, 0, 0, 255)
CLEAR = (0, 0, 0, 0)


class Canvas:
    def __init__(self, w, h, fill=CLEAR):
        self.w, self.h = w, h
        self.px = [list(fill) for _ in range(w * h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = list(c)

    def rect(self, l, t, r, b, c):
        for y in range(max(t, 0), min(b, self.h)):
            for x in range(max(l, 0), min(r, self.w)):
                self.set(x, y, c)

    def frame(self, l, t, r, b, c):
        for x in range(l, r):
            self.set(x, t, c)
            self.set(x, b - 1, c)
        for y in range(t, b):
            self.set(l, y, c)
            self.set(r - 1, y, c)

    def round_rect(self, l, t, r, b, c, radius=3):
        for y in range(t, b):
            for x in range(l, r):
                dx = max(l + radius - x, x - (r - 1 - radius), 0)
                dy = max(t + radius - y, y - (b - 1 - radius), 0)
                if dx * dx + dy * dy <= radius * radius:
                    self.set(x, y, c)

    def line(self, x0, y0, x1, y1, c, width=1):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            x = x0 + (x1 - x0) * i / n
            y = y0 + (y1 - y0) * i / n
            for wx in range(width):
                for wy in range(width):
                    self.set(int(round(x)) + wx, int(round(y)) + wy, c)

    def vgradient(self, l, t, r, b, c0, c1):
        for y in range(t, b):
            k = (y - t) / max(b - t - 1, 1)
            c = tuple(int(c0[i] + (c1[i] - c0[i]) * k) for i in range(3)) + (255,)
            self.rect(l, y, r, y + 1, c)

    def blit(self, other, ox, oy):
        for y in range(other.h):
            for x in range(other.w):
                self.set(ox + x, oy + y, other.px[y * other.w + x])

    def png(self):
        raw = b"".join(b"\x00" + bytes(v for p in self.px[y * self.w:(y + 1) * self.w] for v in p)
                       for y in range(self.h))

        def chunk(tag, data):
            return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def rgb(cref):
    """A Windows COLORREF (0x00BBGGRR) as an RGBA tuple."""
    return (cref & 0xFF, (cref >> 8) & 0xFF, (cref >> 16) & 0xFF, 255)


def close_strip(idle=(0xE8, 0xEC, 0xF4, 255)):
    # Three 16-wide close glyphs (normal, hover, pressed) on white, which the image list masks out.
    c = Canvas(48, 14, WHITE)
    for i, (face, cross) in enumerate([(None, idle),
                                        ((0xE0, 0x50, 0x40, 255), (0xFE, 0xFE, 0xFE, 255)),
                                        ((0xA0, 0x30, 0x28, 255), (0xF0, 0xF0, 0xF0, 255))]):
        x0 = i * 16
        if face:
            c.round_rect(x0 + 1, 0, x0 + 15, 14, face, 2)
        c.line(x0 + 4, 3, x0 + 11, 10, cross, 2)
        c.line(x0 + 11, 3, x0 + 4, 10, cross, 2)
    return c


def window_mode_strip():
    # Six 16x16 window-mode glyphs on white (masked out): window mode on (two stacked frames) in
    # normal, hover and pressed, then off (one frame) in the same three states.
    c = Canvas(96, 16, WHITE)
    looks = [(None, (0xE8, 0xEC, 0xF4, 255)), ((0x3C, 0x78, 0xD8, 255), (0xFE, 0xFE, 0xFE, 255)),
             ((0x24, 0x4C, 0x98, 255), (0xF0, 0xF0, 0xF0, 255))]
    for i in range(6):
        face, pen = looks[i % 3]
        x0 = i * 16
        if face:
            c.round_rect(x0 + 1, 1, x0 + 15, 15, face, 2)
        if i < 3:
            c.frame(x0 + 6, 3, x0 + 13, 9, pen)
            c.frame(x0 + 3, 6, x0 + 10, 12, pen)
        else:
            c.frame(x0 + 3, 3, x0 + 13, 13, pen)
            c.rect(x0 + 3, 4, x0 + 13, 5, pen)
    return c


def arrow_strip(up):
    # Two 12x10 arrows on black (the mask colour): image 0 pressed or disabled, image 1 normal.
    c = Canvas(24, 10, BLACK)
    for i, col in enumerate([(0x90, 0x90, 0x90, 255), (0x01, 0x41, 0x99, 255)]):
        x0 = i * 12
        c.rect(x0 + 1, 0, x0 + 11, 10, (0xE4, 0xEC, 0xF4, 255) if i else (0xD4, 0xD0, 0xC8, 255))
        for row in range(4):
            y = 3 + row if up else 6 - row
            c.rect(x0 + 6 - row - 1, y, x0 + 6 + row + 1, y + 1, col)
    return c


def page_arrow_strip(left, dark):
    # A scroll arrow of the page strip: four 13x24 states stacked (normal, hovered, pressed,
    # disabled).
    c = Canvas(13, 96, (0x2B, 0x2A, 0x2A, 255) if dark else (0xF0, 0xF0, 0xF0, 255))
    fills = [(0x90, 0x90, 0x90, 255), (0xE0, 0xE0, 0xE0, 255), (0x35, 0x99, 0xE3, 255), (0x50, 0x50, 0x50, 255)]
    if not dark:
        fills = [(0x60, 0x60, 0x60, 255), (0x20, 0x20, 0x20, 255), (0x1E, 0x4A, 0x96, 255), (0xC0, 0xC0, 0xC0, 255)]
    for i, col in enumerate(fills):
        y0 = i * 24
        for row in range(4):
            x = 4 + row if left else 8 - row
            c.rect(x, y0 + 12 - row - 1, x + 1, y0 + 12 + row + 1, col)
    return c


def glyph(seed, w=16, h=16, back=MAGENTA, dark=False):
    # A small distinct picture per id: a coloured rounded tile with a mark, on the mask colour.
    c = Canvas(w, h, back)
    hue = [(0x35, 0x99, 0xE3), (0x38, 0xBC, 0x6A), (0xFF, 0x43, 0x55), (0xE3, 0x9A, 0x35),
           (0x82, 0x48, 0xCC), (0x5D, 0x9F, 0x35), (0x27, 0x48, 0x81), (0xD7, 0xBC, 0x62)][seed % 8]
    tile = tuple(int(v * (0.7 if dark else 1.0)) for v in hue) + (255,)
    c.round_rect(1, 1, w - 1, h - 1, tile, 3)
    mark = (0xFF, 0xFF, 0xFF, 255)
    kind = (seed // 8) % 4
    if kind == 0:
        c.rect(w // 2 - 1, 4, w // 2 + 1, h - 4, mark)
    elif kind == 1:
        c.rect(4, h // 2 - 1, w - 4, h // 2 + 1, mark)
    elif kind == 2:
        c.line(4, 4, w - 5, h - 5, mark)
        c.line(w - 5, 4, 4, h - 5, mark)
    else:
        c.frame(4, 4, w - 4, h - 4, mark)
    return c


def crosshair_strip():
    # The chart title bar's crosshair button, normal and hover, 24x20 each, on the mask colour:
    # a plus sign that reads on both skins' title strips.
    c = Canvas(48, 20, MAGENTA)
    for i, pen in enumerate([(0x8C, 0x8C, 0x8C, 255), (0x35, 0x99, 0xE3, 255)]):
        x0 = i * 24
        c.rect(x0 + 11, 4, x0 + 13, 16, pen)
        c.rect(x0 + 6, 9, x0 + 18, 11, pen)
    return c


def icon_strip(count, seed0):
    c = Canvas(16 * count, 16, MAGENTA)
    for i in range(count):
        c.blit(glyph(seed0 + i), 16 * i, 0)
    return c


def button_states(w, h, fills, border, text_mark=None):
    # A vertical strip of state images (normal, pressed, hover[, disabled]) of a push button.
    c = Canvas(w, h * len(fills), CLEAR)
    for i, f in enumerate(fills):
        c.round_rect(0, i * h, w, (i + 1) * h, border, 3)
        c.round_rect(1, i * h + 1, w - 1, (i + 1) * h - 1, f, 3)
    return c


def message_pictures():
    """The message box's pictures by the kind of message (501 a stop, 502 a question, 499 a
    warning) and the quit question's (695), 32 x 32 on clear: a coloured disc or triangle with a
    white mark, with a dark rim so that the shape reads on the light and the dark ground alike."""
    size = 32
    rim = (0x30, 0x30, 0x30, 255)

    def disc(fill):
        c = Canvas(size, size, CLEAR)
        r = size / 2 - 0.5
        for y in range(size):
            for x in range(size):
                d = ((x - r) ** 2 + (y - r) ** 2) ** 0.5
                if d <= r:
                    c.set(x, y, rim if d > r - 1.2 else fill)
        return c

    stop = disc((0xD8, 0x32, 0x2E, 255))
    stop.line(10, 10, 21, 21, WHITE, 3)
    stop.line(10, 21, 21, 10, WHITE, 3)
    question = disc((0x2F, 0x6F, 0xD0, 255))
    for x0, y0, x1, y1 in ((11, 10, 13, 7), (13, 7, 18, 7), (18, 7, 20, 10), (20, 10, 20, 12), (20, 12, 15, 16),
                           (15, 16, 15, 19)):
        question.line(x0, y0, x1, y1, WHITE, 3)
    question.rect(14, 22, 17, 25, WHITE)
    warning = Canvas(size, size, CLEAR)
    for y in range(2, 31):
        half = (y - 2) * 15 / 28
        for x in range(size):
            d = abs(x - 15.5)
            if d <= half + 0.5:
                warning.set(x, y, rim if d > half - 1 or y > 29 else (0xF2, 0xB8, 0x1D, 255))
    warning.rect(14, 11, 18, 22, BLACK)
    warning.rect(14, 24, 18, 28, BLACK)
    # The quit question: a power mark (a broken ring and a bar) on a red disc.
    leave = disc((0xC8, 0x3A, 0x30, 255))
    for y in range(size):
        for x in range(size):
            d = ((x - 15.5) ** 2 + (y - 16.5) ** 2) ** 0.5
            if 7 <= d <= 9.6 and not (y < 14 and abs(x - 15.5) < 4.5):
                leave.set(x, y, WHITE)
    leave.rect(14, 5, 18, 17, WHITE)
    return [(501, stop), (502, question), (499, warning), (695, leave)]


def header_back():
    c = Canvas(4, 26)
    c.vgradient(0, 0, 4, 26, (0xF6, 0xF8, 0xFA), (0xDA, 0xE2, 0xEA))
    c.rect(0, 25, 4, 26, (0xB8, 0xC4, 0xD0, 255))
    return c


def doc_icon(seed):
    return glyph(seed, back=WHITE)


def trade_button_strip(tone, dark):
    # Four 94x62 states stacked (normal, hovered or pressed, both, disabled), magenta corners.
    w, h = 94, 62
    if dark:
        base = {"rise": (0x2E, 0x6B, 0x2A), "fall": (0x8A, 0x24, 0x2E), "none": (0x3C, 0x3C, 0x3C)}[tone]
        disabled = (0x50, 0x50, 0x50)
    else:
        base = {"rise": (0x3A, 0x9A, 0x4A), "fall": (0xD0, 0x40, 0x4C), "none": (0x9A, 0x9A, 0x9A)}[tone]
        disabled = (0xA0, 0xA0, 0xA0)
    shade = lambda c, k: tuple(max(0, min(255, int(v * k))) for v in c)
    states = [base, shade(base, 1.22), shade(base, 0.78), disabled]
    c = Canvas(w, h * 4, MAGENTA)
    for n, face in enumerate(states):
        top = n * h
        c.round_rect(0, top, w, top + h, shade(face, 0.7) + (255,), 4)
        c.round_rect(1, top + 1, w - 1, top + h - 1, face + (255,), 3)
        # a lighter upper half gives the face some depth
        c.rect(3, top + 2, w - 3, top + h // 2, shade(face, 1.08) + (255,))
    return c


def images():
    """(type, id, skin or None, canvas) for the resources, and (relative path, canvas) for files."""
    res = []
    bmp = lambda i, c: res.append(("BITMAP", i, None, c))
    # Skinned dialog: close button, spin arrows and its other bitmaps.
    bmp(33522, close_strip())
    bmp(450, window_mode_strip())
    bmp(643, arrow_strip(True))
    bmp(642, arrow_strip(False))
    # Page strip arrows: white skin 675 left, 674 right; black skin 676 left, 677 right.
    bmp(675, page_arrow_strip(True, False))
    bmp(674, page_arrow_strip(False, False))
    bmp(676, page_arrow_strip(True, True))
    bmp(677, page_arrow_strip(False, True))
    # Keyboard wizard's small images.
    for n, i in enumerate([167, 168, 169, 170, 171, 166]):
        bmp(i, glyph(80 + n, 10, 10))
    for n, i in enumerate([33523, 33527, 1660, 1661, 1659, 33528, 497]):
        bmp(i, glyph(40 + n))
    # Shared drawing resources: the 16x16 image strip and the bitmaps by id.
    bmp(266, icon_strip(8, 0))
    # The business panes' shared images: the 24x16 button strip and the close button.
    bmp(133, icon_strip(6, 20))
    bmp(136, close_strip())
    # The white skin's pane close button: a dark cross that reads on the light title strip.
    bmp(53103, close_strip((0x50, 0x50, 0x50, 255)))
    # The intraday chart's crosshair button, where no picture file stands in for it.
    bmp(302, crosshair_strip())
    # The swap history's Query button and its pager's Go button.
    bmp(137, glyph(30))
    bmp(138, glyph(31))
    bmp(51016, header_back())
    shared = [329, 51010, 51007, 51000, 51003, 51001, 51002, 51009, 51004, 51012, 51011, 51015, 51014,
              492, 491, 485, 489, 490, 488, 487, 486, 498, 51006, 51005, 51008, 51017, 51018,
              239, 240, 238, 255, 316, 279, 321, 320, 282, 280, 284, 283, 286, 285, 287, 325, 327, 326,
              339, 323, 324, 328, 219, 335, 336]
    # The depth tiles' trade buttons: black skin by CPublicDraw kind (sell rise 51000, fall 51003,
    # none 51015; buy rise 51001, fall 51002, none 51014); white skin by CColorManager object kind
    # (kind 5 53002, 6 53001, 7 53000, 8 53003, 10 53005, 12 53007; 7, 8 and 12 green, the others red).
    trade_buttons = {51000: ("rise", True), 51003: ("fall", True), 51015: ("none", True),
                     51001: ("rise", True), 51002: ("fall", True), 51014: ("none", True)}
    for n, i in enumerate(shared):
        if i == 492:
            # The settings dialogs' radio mark: clear above, chosen below, on the see-through magenta.
            bmp(i, radio_strip())
        elif i == 491:
            continue  # the settings dialog's check box, drawn in program_pictures
        elif i in trade_buttons:
            bmp(i, trade_button_strip(trade_buttons[i][0], dark=True))
        else:
            bmp(i, glyph(n))
    for rid, tone in ((53002, "fall"), (53001, "fall"), (53000, "rise"), (53003, "rise"), (53005, "fall"), (53007, "rise")):
        bmp(rid, trade_button_strip(tone, dark=False))
    # Full-screen bar: the logo's double-click area (165) and its three 15x15 icons (leave full
    # screen 201 on grey, refresh 446 and account 515 on magenta).
    bmp(165, glyph(90, 60, 30))
    bmp(201, glyph(91, 15, 15, back=(192, 192, 192, 255)))
    bmp(446, glyph(92, 15, 15))
    bmp(515, glyph(93, 15, 15))
    # The toolbar's picture button face: black skin 126, white skin 127.
    bmp(126, glyph(95, 60, 26, back=(0x30, 0x30, 0x30, 255), dark=True))
    bmp(127, glyph(95, 60, 26, back=(0xEE, 0xEE, 0xEE, 255)))
    # The ex-rights marks of the K-line chart (269 forward, 268 backward, 16x13); the formula
    # icons are drawn in program_pictures.
    bmp(269, glyph(120, 16, 13))
    bmp(268, glyph(121, 16, 13))
    # Document image list.
    for n, i in enumerate([148, 150, 149, 156]):
        bmp(i, doc_icon(60 + n))
    # Picture buttons: OK/agree and Cancel/disagree for the white (640, 641) and black (645, 644)
    # skins, three states stacked: normal, pressed, hover.
    png = lambda i, c: res.append(("PNG", i, None, c))
    png(640, button_states(76, 24, [rgb(0xE39935), rgb(0xB4701E), rgb(0xF5B25A)], rgb(0xB4701E)))
    png(641, button_states(76, 24, [rgb(0xF4F4F4), rgb(0xD8D8D8), rgb(0xFFFFFF)], rgb(0xB0B0B0)))
    png(645, button_states(76, 24, [rgb(0x2F67C8), rgb(0x1E4A96), rgb(0x4A82E0)], rgb(0x1E4A96)))
    png(644, button_states(76, 24, [rgb(0x3C3C3C), rgb(0x282828), rgb(0x5A5A5A)], rgb(0x9F9F9F)))
    # The order window's send button by side: buy in red, sell in green; white skin 119/120,
    # black skin 121/122 (darker edges), the same three states.
    png(119, button_states(76, 24, [(0xE0, 0x48, 0x48, 255), (0xB8, 0x30, 0x30, 255), (0xF0, 0x62, 0x62, 255)], (0xB8, 0x30, 0x30, 255)))
    png(120, button_states(76, 24, [(0x2E, 0xA2, 0x4E, 255), (0x23, 0x82, 0x3C, 255), (0x45, 0xBC, 0x66, 255)], (0x23, 0x82, 0x3C, 255)))
    png(121, button_states(76, 24, [(0xC8, 0x3A, 0x3A, 255), (0x96, 0x28, 0x28, 255), (0xE0, 0x50, 0x50, 255)], (0x7A, 0x1E, 0x1E, 255)))
    png(122, button_states(76, 24, [(0x23, 0x90, 0x3F, 255), (0x1A, 0x6E, 0x30, 255), (0x33, 0xAC, 0x55, 255)], (0x14, 0x55, 0x24, 255)))
    # The price move arrows of the order and close windows (459 up, green; 460 down, red), 9 x 10
    # on clear: the colours of a rise and a fall everywhere else, and of the price they follow.
    for rid, up, colour in ((459, True, (0x2E, 0xB4, 0x4E, 255)), (460, False, (0xE0, 0x3A, 0x3A, 255))):
        c = Canvas(9, 10, CLEAR)
        for row in range(5):
            y = row if up else 9 - row
            c.rect(4 - row, y, 5 + row, y + 1, colour)
        c.rect(3, 5 if up else 0, 6, 10 if up else 5, colour)
        png(rid, c)
    # The order result's success icon 503: a white tick on a green disc, 24 x 24.
    c = Canvas(24, 24, CLEAR)
    for y in range(24):
        for x in range(24):
            if (x - 11.5) ** 2 + (y - 11.5) ** 2 <= 11.5 ** 2:
                c.set(x, y, (0x2E, 0xB4, 0x4E, 255))
    c.line(6, 12, 10, 16, WHITE, 2)
    c.line(10, 16, 17, 8, WHITE, 2)
    png(503, c)
    for rid, canvas in message_pictures():
        png(rid, canvas)
    # The swap history's query (1679) and go-to-page (1681) buttons: light faces for black text,
    # three states stacked (normal, pressed, hover) on the colour key.
    for rid, w in ((1679, 60), (1681, 60)):
        c = Canvas(w, 60, MAGENTA)
        for i, (face, edge) in enumerate(((0xECECEC, 0x8A8A8A), (0xC9C9C9, 0x6A6A6A), (0xFAFAFA, 0x4A82E0))):
            c.round_rect(0, i * 20, w, (i + 1) * 20, rgb(edge), 3)
            c.round_rect(1, i * 20 + 1, w - 1, (i + 1) * 20 - 1, rgb(face), 3)
        bmp(rid, c)
    # The pending orders' price-cell arrows, 12 x 12 PNG on the colour key: an arrow up to a bar
    # (471 white, 678 dark grey) and down to a bar (472 white, 679 dark grey). The formula icons
    # 468-481 are bitmaps: the numbers are shared, the resource kinds are not.
    for rid, up, colour in ((471, True, WHITE), (472, False, WHITE), (678, True, rgb(0x505050)),
                            (679, False, rgb(0x505050))):
        c = Canvas(12, 12, MAGENTA)
        bar, tip, tail, step = (1, 3, 10, 1) if up else (10, 8, 1, -1)
        c.rect(2, min(bar, bar + step), 10, max(bar, bar + step) + 1, colour)
        c.rect(5, min(tip, tail), 7, max(tip, tail) + 1, colour)
        for d in range(4):
            c.rect(5 - d, tip + d * step, 7 + d, tip + d * step + 1, colour)
        png(rid, c)
    # The trade lists' cell button (a cross in a rounded box, 14 x 14 on the colour key) that
    # closes a position or cancels an order from its id cell: 1671 light on the black skin, 582
    # (skin bitmap kind 22) dark on the white skin.
    for rid, face, edge, cross in ((1671, 0x3A3A3A, 0x8A8A8A, 0xF0F0F0), (582, 0xF4F4F4, 0x9A9A9A, 0x404040)):
        c = Canvas(14, 14, MAGENTA)
        c.round_rect(0, 0, 14, 14, rgb(edge), 3)
        c.round_rect(1, 1, 13, 13, rgb(face), 3)
        c.line(4, 4, 9, 9, rgb(cross), 2)
        c.line(9, 4, 4, 9, rgb(cross), 2)
        bmp(rid, c)
    # The batch close list's tick boxes, 13 x 13 side by side on the colour key: ticked (image 0)
    # and empty (image 1). A light box with a grey edge, so it reads on either skin's rows.
    c = Canvas(26, 13, MAGENTA)
    for i in range(2):
        c.rect(i * 13, 0, i * 13 + 13, 13, rgb(0x8A8A8A))
        c.rect(i * 13 + 1, 1, i * 13 + 12, 12, WHITE)
    tick = (0x35, 0x99, 0xE3, 255)
    c.line(3, 6, 5, 9, tick, 2)
    c.line(5, 9, 10, 3, tick, 2)
    bmp(1670, c)
    # The live-room pop-up's buttons on its blue band: fold (a bar), unfold (a box), close (a cross);
    # 23 x 23, three states stacked as the skin buttons cut them (normal, hovered, pressed).
    for rid, kind in ((771, "fold"), (774, "unfold"), (775, "close")):
        c = Canvas(23, 69, rgb(0x308FBB))
        for state, back in enumerate((0x308FBB, 0x4AA6D0, 0x23708F)):
            y = state * 23
            c.rect(0, y, 23, y + 23, rgb(back))
            if kind == "fold":
                c.rect(6, y + 14, 17, y + 16, WHITE)
            elif kind == "unfold":
                c.frame(6, y + 6, 17, y + 17, WHITE)
                c.rect(6, y + 6, 17, y + 8, WHITE)
            else:
                for d in range(11):
                    c.set(6 + d, y + 6 + d, WHITE)
                    c.set(7 + d, y + 6 + d, WHITE)
                    c.set(16 - d, y + 6 + d, WHITE)
                    c.set(15 - d, y + 6 + d, WHITE)
        bmp(rid, c)
    # Mini-mode window buttons: states stacked vertically (normal, hover, pressed[, disabled]).
    for rid, (kind, size, states, dark) in MINI_BUTTONS.items():
        png(rid, mini_button(kind, size, states, dark, rid in EITHER_FACE))
    # Flags, account box button and check boxes of the login window and the disclaimer.
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from program_pictures import resources
    res += [(kind, rid, None, canvas) for kind, rid, canvas in resources()]
    # The tick view's lists and trade strip.
    from tick_view_pictures import resources as tick_view_resources
    res += [(kind, rid, None, canvas) for kind, rid, canvas in tick_view_resources(Canvas)]
    # The title strip's window buttons, three states stacked (normal, pressed, hover): white skin
    # 666 minimise, 667 maximise, 665 restore, 668 close, 663 mini mode; black skin 5672, 5669,
    # 5671, 5670, 664. The trade pane's 688/687 are the mini window's pane buttons.
    for i, glyph_kind, dark in ((666, "min", False), (667, "max", False), (665, "restore", False), (668, "close", False),
                                (663, "mini", False), (5672, "min", True), (5669, "max", True),
                                (5671, "restore", True), (5670, "close", True), (664, "mini", True)):
        png(i, caption_states(glyph_kind, dark))
    # Radio states of the binding dialog's account list: 463 clear, 464 chosen, 461 and 462 the
    # same when locked.
    for i, checked, dim in ((463, False, False), (464, True, False), (461, False, True), (462, True, True)):
        png(i, radio_picture(checked, dim))
    files = []
    # Tray menu pictures (main window, customer centre, deposit, quit).
    for n, name in enumerate(("main_icon", "contact_icon", "deposit_icon", "exit_icon")):
        files.append((f"img/{name}.png", glyph(100 + n * 9, 20, 20, back=CLEAR)))
    for skin, dark in (("black", True), ("white", False)):
        # A login button strip of four states and the flag pictures of the language menu.
        files.append((f"img/{skin}/login_btn.png",
                      button_states(200, 34, [rgb(0x2F67C8), rgb(0x1E4A96), rgb(0x4A82E0), rgb(0x808080)],
                                    rgb(0x1E4A96))))
        files.append((f"img/{skin}/checkbox.png", check_strip(dark)))
        # The business panes' maximise and restore buttons.
        files.append((f"img/{skin}/BusinessWnd_Max.png", pane_button_strip(False, dark)))
        files.append((f"img/{skin}/BusinessWnd_Restore.png", pane_button_strip(True, dark)))
    files.append(("img/kline-btn-list.png", overflow_strip()))
    # The chart tool strip's buttons.
    for name, kind in (("Size_left", "left"), ("Size_right", "right"), ("SwichChart", "chart"),
                       ("DealLine", "deal"), ("KlinePos", "pos"), ("ZhiBiaoMgr", "mgr"),
                       ("kline-askline", "ask"), ("kline-bidline", "bid"), ("refreshdata", "refresh")):
        files.append((f"img/{name}.png", tool_button(kind)))
    # The drawing-tool palette's buttons (tool-<n>.png of each skin).
    from drawing_tool_pictures import tool_pictures
    files += tool_pictures(Canvas)
    # The chart title bar's tool buttons and linkage button: frames stacked, normal first.
    for name, kind in (("kline-right", "right"), ("kline-left", "left"), ("zoom-in", "minus"),
                       ("zoom-out", "plus"), ("kline-+Line", "cross"), ("kline-linetool", "pen"),
                       ("kline-link", "link")):
        files.append((f"img/{name}.png", title_tool(kind)))
    # The pictures beside the chart title bar's overflow-menu items: drawing tools 606, move left
    # 607, move right 608, zoom out 609, zoom in 610, crosshair 670.
    for rid, kind in ((606, "pen"), (607, "left"), (608, "right"), (609, "minus"), (610, "plus"), (670, "cross")):
        bmp(rid, menu_glyph(kind))
    # And beside the items that have no tool picture of their own: move to the last bar 53200,
    # the left (quote board) and right (tick list) indents 53201 and 53202.
    for rid, kind in ((53200, "last"), (53201, "indentleft"), (53202, "indentright")):
        bmp(rid, menu_glyph(kind))
    # Two pictures under one id would leave one window with the other's picture.
    seen = {}
    for kind, rid, _, _ in res:
        if (kind, rid) in seen:
            raise SystemExit(f"make_skin_images: {kind} {rid} is drawn twice")
        seen[(kind, rid)] = True
    return res, files


# id: (glyph, size, states, dark skin)
MINI_BUTTONS = {
    651: ("close", 25, 3, False), 658: ("close", 25, 3, True),
    650: ("min", 25, 3, False), 648: ("min", 25, 3, True),
    652: ("back", 25, 3, False), 5642: ("back", 25, 3, True),
    688: ("pane", 25, 3, False), 687: ("pane", 25, 3, True),
    654: ("eye", 20, 4, False), 659: ("eye", 20, 4, True), 662: ("eyeoff", 20, 3, False),
    653: ("money", 20, 4, False), 657: ("money", 20, 4, True),
    698: ("real", 20, 4, True), 699: ("real", 20, 4, False),
    655: ("up", 20, 3, False), 660: ("up", 20, 3, True), 656: ("down", 20, 4, False),
    # The order window's details button: open (691 black theme, 692 white) folds them up,
    # folded (693, 694) opens them.
    691: ("up", 22, 3, True), 692: ("up", 22, 3, False), 693: ("down", 22, 3, True), 694: ("down", 22, 3, False),
}
# The images the hide and fold buttons change to, whatever the skin: their dark glyph has a light
# rim, so it reads on the black skin's dark face as well as on the white skin's light one.
EITHER_FACE = {654, 662, 655, 656}


def mini_button(kind, size, states, dark, either_face=False):
    c = Canvas(size, size * states, CLEAR)
    pen = (0xE0, 0xE0, 0xE0, 255) if dark else (0x40, 0x40, 0x40, 255)
    hot = (0x2F, 0x67, 0xC8, 255)
    for i in range(states):
        y0 = i * size
        if i in (1, 2):
            c.round_rect(1, y0 + 1, size - 1, y0 + size - 1, hot if i == 1 else (0x1E, 0x4A, 0x96, 255), 3)
        p = (0x90, 0x90, 0x90, 255) if i == 3 else ((0xFE, 0xFE, 0xFE, 255) if i in (1, 2) else pen)
        if either_face and i == 0:
            # The rim first, one pixel around the glyph, then the glyph over it.
            for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1)):
                mini_glyph(c, kind, size, y0, (0xE0, 0xE0, 0xE0, 255), dx, dy)
        mini_glyph(c, kind, size, y0, p)
    return c


def mini_glyph(c, kind, size, y0, p, dx=0, dy=0):
    if dx or dy:
        # Drawn shifted: the same glyph on a canvas of its own, copied over with the offset.
        g = Canvas(c.w, c.h, CLEAR)
        mini_glyph(g, kind, size, y0, p)
        for y in range(y0, min(c.h, y0 + size)):
            for x in range(c.w):
                sx, sy = x - dx, y - dy
                if 0 <= sx < g.w and y0 <= sy < y0 + size and g.px[sy * g.w + sx][3]:
                    c.set(x, y, p)
        return
    m, e = size // 4, size - size // 4
    mid = y0 + size // 2
    if kind == "close":
        c.line(m, y0 + m, e, y0 + e, p, 2)
        c.line(e, y0 + m, m, y0 + e, p, 2)
    elif kind == "min":
        c.rect(m, mid + 3, e, mid + 5, p)
    elif kind == "back":
        c.frame(m, y0 + m, e, y0 + e, p)
        c.rect(m, y0 + m, e, y0 + m + 2, p)
    elif kind == "pane":
        for k in range(3):
            c.rect(m, y0 + m + 2 + k * 4, e, y0 + m + 4 + k * 4, p)
    elif kind in ("eye", "eyeoff"):
        c.frame(m - 1, mid - 3, e + 1, mid + 3, p)
        c.rect(mid - y0 - 1, mid - 1, mid - y0 + 2, mid + 2, p)
        if kind == "eyeoff":
            c.line(m, y0 + e, e, y0 + m, p, 1)
    elif kind == "money":
        c.frame(m - 1, y0 + m, e + 1, y0 + e, p)
        c.rect(size // 2 - 1, y0 + m + 2, size // 2 + 1, y0 + e - 2, p)
    elif kind == "real":
        real_glyph(c, m, e, y0, p)
    elif kind == "up":
        c.line(m, mid + 3, size // 2, mid - 3, p, 2)
        c.line(size // 2, mid - 3, e, mid + 3, p, 2)
    else:
        c.line(m, mid - 3, size // 2, mid + 3, p, 2)
        c.line(size // 2, mid + 3, e, mid - 3, p, 2)


def real_glyph(c, m, e, y0, p):
    # Demo to real (or a deposit): two arrows the opposite ways, a mark rather than a filled plate,
    # so it reads in every state and on either skin's face.
    top, bottom = y0 + m + 2, y0 + e - 3
    c.rect(m, top, e, top + 1, p)
    c.rect(m, bottom, e, bottom + 1, p)
    for k in range(1, 4):
        c.rect(e - 1 - k, top - k, e - k, top + k + 1, p)
        c.rect(m + k, bottom - k, m + k + 1, bottom + k + 1, p)


def caption_states(kind, dark):
    w, h = 25, 25
    c = Canvas(w, h * 3, CLEAR)
    mark = (0xD0, 0xD0, 0xD0, 255) if dark else (0x40, 0x40, 0x40, 255)
    # Pressed in the black skin: a face dark enough for the light mark to stay clear on it.
    for i, face in enumerate([None, (0x5A, 0x5A, 0x5A, 255) if dark else (0xC0, 0xC0, 0xC0, 255),
                              (0x50, 0x50, 0x50, 255) if dark else (0xD8, 0xD8, 0xD8, 255)]):
        y = i * h
        if kind == "close" and i > 0:
            face = (0xC8, 0x20, 0x20, 255)
        if face:
            c.rect(0, y, w, y + h, face)
        m = (0xFF, 0xFF, 0xFF, 255) if kind == "close" and i > 0 else mark
        if kind == "min":
            c.line(7, y + 16, 17, y + 16, m)
        elif kind == "max":
            c.frame(7, y + 7, 18, y + 18, m)
        elif kind == "restore":
            c.frame(7, y + 10, 15, y + 18, m)
            c.line(10, y + 7, 18, y + 7, m)
            c.line(18, y + 7, 18, y + 15, m)
        elif kind == "close":
            c.line(7, y + 7, 17, y + 17, m, 2)
            c.line(17, y + 7, 7, y + 17, m, 2)
        elif kind == "mini":
            c.frame(6, y + 9, 19, y + 17, m)
            c.line(8, y + 13, 17, y + 13, m)
        else:
            for k in range(3):
                c.rect(7, y + 7 + k * 4, 18, y + 9 + k * 4, m)
    return c


def radio_picture(checked, dim):
    c = Canvas(12, 12, CLEAR)
    edge = (0x9B, 0x9B, 0x9B, 255) if not dim else (0x6A, 0x6A, 0x6A, 255)
    for y in range(12):
        for x in range(12):
            d = (x - 5.5) ** 2 + (y - 5.5) ** 2
            if d <= 30:
                c.set(x, y, edge if d > 20 else (0xFF, 0xFF, 0xFF, 255))
            if checked and d <= 7:
                c.set(x, y, (0x35, 0x99, 0xE3, 255) if not dim else (0x7A, 0x9C, 0xBE, 255))
    return c


def radio_strip():
    c = Canvas(12, 24, MAGENTA)
    for half in range(2):
        mark = radio_picture(half == 1, False)
        for y in range(12):
            for x in range(12):
                if mark.px[y * 12 + x][3]:
                    c.set(x, half * 12 + y, mark.px[y * 12 + x])
    return c


def pane_button_strip(restore, dark):
    # The pane's maximise (one frame) or restore (two frames) glyph, 14x14, normal and hover side by side.
    pen = (0xE0, 0xE0, 0xE0, 255) if dark else (0x30, 0x30, 0x30, 255)
    hover = (0x3A, 0x3A, 0x3A, 255) if dark else (0xE4, 0xE4, 0xE4, 255)
    c = Canvas(28, 14, CLEAR)
    for i in range(2):
        x0 = i * 14
        if i:
            c.round_rect(x0, 0, x0 + 14, 14, hover, 2)
        if restore:
            c.frame(x0 + 5, 2, x0 + 12, 9, pen)
            c.rect(x0 + 2, 5, x0 + 9, 12, hover if i else CLEAR)
            c.frame(x0 + 2, 5, x0 + 9, 12, pen)
        else:
            c.frame(x0 + 2, 2, x0 + 12, 12, pen)
            c.rect(x0 + 2, 3, x0 + 12, 4, pen)
    return c


# The chart title bar's and tool strip's pictures are one file for both skins: a mid grey-blue
# mark that stands out from the black skin's dark strip and the white skin's light one alike, and
# a white mark on an opaque plate when hovered or pressed.
EITHER_SKIN_PEN = (0x6E, 0x7C, 0x94, 255)
EITHER_SKIN_PLATES = [(0x4A, 0x65, 0x90, 255), (0x3A, 0x54, 0x80, 255)]


def title_tool(kind):
    # A 24x20 title-bar glyph in two states stacked (normal, pressed).
    c = Canvas(24, 40, CLEAR)
    for i in range(2):
        y0 = i * 20
        pen = EITHER_SKIN_PEN
        if i == 1:
            c.round_rect(1, y0 + 1, 23, y0 + 19, EITHER_SKIN_PLATES[1], 3)
            pen = WHITE
        if kind == "left":
            c.line(14, y0 + 5, 9, y0 + 10, pen, 2)
            c.line(9, y0 + 10, 14, y0 + 15, pen, 2)
        elif kind == "right":
            c.line(9, y0 + 5, 14, y0 + 10, pen, 2)
            c.line(14, y0 + 10, 9, y0 + 15, pen, 2)
        elif kind in ("minus", "plus"):
            c.frame(5, y0 + 3, 17, y0 + 15, pen)
            c.line(8, y0 + 9, 14, y0 + 9, pen, 1)
            if kind == "plus":
                c.line(11, y0 + 6, 11, y0 + 12, pen, 1)
            c.line(16, y0 + 14, 20, y0 + 18, pen, 2)
        elif kind == "cross":
            c.line(12, y0 + 3, 12, y0 + 17, pen, 1)
            c.line(4, y0 + 10, 20, y0 + 10, pen, 1)
        elif kind == "pen":
            c.line(6, y0 + 16, 17, y0 + 5, pen, 2)
            c.line(5, y0 + 17, 8, y0 + 17, pen, 1)
        else:
            c.frame(4, y0 + 7, 12, y0 + 13, pen)
            c.frame(12, y0 + 7, 20, y0 + 13, pen)
    return c


def overflow_strip():
    # The chart title bar's overflow button, 24x20, normal and pressed side by side: a double
    # chevron that says more tools follow in a menu.
    c = Canvas(48, 20, CLEAR)
    for i in range(2):
        x0 = i * 24
        pen = EITHER_SKIN_PEN
        if i:
            c.round_rect(x0 + 1, 1, x0 + 23, 19, EITHER_SKIN_PLATES[1], 3)
            pen = WHITE
        for dx in (6, 12):
            c.line(x0 + dx, 5, x0 + dx + 4, 10, pen, 2)
            c.line(x0 + dx + 4, 10, x0 + dx, 15, pen, 2)
    return c


def menu_glyph(kind):
    # A 16x16 picture beside an overflow-menu item of the chart title bar, on the colour key; a
    # mid grey-blue that reads on light and dark menus (3:1 on white and on the darkest kit menu).
    c = Canvas(16, 16, MAGENTA)
    pen = (0x5A, 0x7E, 0xB4, 255)
    if kind == "left":
        c.line(10, 3, 5, 8, pen, 2)
        c.line(5, 8, 10, 13, pen, 2)
    elif kind == "right":
        c.line(5, 3, 10, 8, pen, 2)
        c.line(10, 8, 5, 13, pen, 2)
    elif kind in ("minus", "plus"):
        c.frame(2, 2, 12, 12, pen)
        c.line(4, 7, 9, 7, pen, 1)
        if kind == "plus":
            c.line(7, 4, 7, 9, pen, 1)
        c.line(11, 11, 14, 14, pen, 2)
    elif kind == "cross":
        c.line(8, 1, 8, 14, pen, 1)
        c.line(1, 8, 14, 8, pen, 1)
    elif kind == "last":
        # An arrow to a bar: the chart moves to its newest bar.
        c.line(2, 8, 10, 8, pen, 1)
        c.line(7, 5, 10, 8, pen, 1)
        c.line(7, 11, 10, 8, pen, 1)
        c.rect(12, 3, 14, 14, pen)
    elif kind in ("indentleft", "indentright"):
        # A frame with its side panel drawn full: the panel the item shows or hides.
        c.frame(1, 2, 15, 14, pen)
        if kind == "indentleft":
            c.rect(2, 3, 6, 13, pen)
        else:
            c.rect(10, 3, 14, 13, pen)
    else:
        c.line(3, 13, 12, 4, pen, 2)
        c.line(2, 14, 5, 14, pen, 1)
    return c


def tool_button(kind):
    # A 22x22 tool-strip glyph in three states (normal, hover, pressed) side by side.
    c = Canvas(66, 22, CLEAR)
    for i, face in enumerate([None] + EITHER_SKIN_PLATES):
        x0 = i * 22
        pen = EITHER_SKIN_PEN
        if face:
            c.round_rect(x0 + 1, 1, x0 + 21, 21, face, 3)
            pen = WHITE
        if kind == "left":
            c.line(x0 + 13, 6, x0 + 8, 11, pen, 2)
            c.line(x0 + 8, 11, x0 + 13, 16, pen, 2)
        elif kind == "right":
            c.line(x0 + 8, 6, x0 + 13, 11, pen, 2)
            c.line(x0 + 13, 11, x0 + 8, 16, pen, 2)
        elif kind == "chart":
            c.frame(x0 + 4, 4, x0 + 18, 18, pen)
            c.line(x0 + 11, 4, x0 + 11, 17, pen)
            c.line(x0 + 4, 11, x0 + 17, 11, pen)
        elif kind == "deal":
            # The deal line in a blue that reads on both strips, lighter on a plate.
            c.line(x0 + 3, 11, x0 + 18, 11, (0x8E, 0xC1, 0xFF, 255) if face else (0x1E, 0x6F, 0xD0, 255), 1)
            c.rect(x0 + 5, 8, x0 + 9, 14, pen)
        elif kind == "pos":
            for k, h in enumerate((6, 10, 8, 12)):
                c.rect(x0 + 4 + k * 4, 17 - h, x0 + 6 + k * 4, 17, pen)
        elif kind == "mgr":
            c.line(x0 + 4, 15, x0 + 9, 8, pen, 1)
            c.line(x0 + 9, 8, x0 + 13, 12, pen, 1)
            c.line(x0 + 13, 12, x0 + 18, 5, pen, 1)
        elif kind in ("ask", "bid"):
            col = (0xF0, 0x50, 0x50, 255) if kind == "ask" else (0x40, 0xC0, 0x60, 255)
            c.line(x0 + 3, 11, x0 + 18, 11, col, 1)
            c.line(x0 + 3, 8 if kind == "ask" else 14, x0 + 18, 8 if kind == "ask" else 14, pen, 1)
        else:
            c.frame(x0 + 5, 5, x0 + 17, 17, pen)
            c.line(x0 + 11, 3, x0 + 14, 5, pen, 1)
    return c


def check_strip(dark):
    # Check box states side by side: unchecked, checked.
    c = Canvas(28, 14, CLEAR)
    edge = (0x9B, 0x9B, 0x9B, 255)
    face = (0x26, 0x26, 0x26, 255) if dark else (0xFF, 0xFF, 0xFF, 255)
    for i in range(2):
        c.rect(i * 14, 0, i * 14 + 14, 14, edge)
        c.rect(i * 14 + 1, 1, i * 14 + 13, 13, face)
    tick = (0x35, 0x99, 0xE3, 255)
    c.line(14 + 3, 7, 14 + 5, 10, tick, 2)
    c.line(14 + 5, 10, 14 + 10, 3, tick, 2)
    return c


LIGHT_SPINNER = [(0xFF, 0xFF, 0xFF), (0x35, 0x99, 0xE3), (0x1E, 0x4A, 0x96), (0xD0, 0xD0, 0xD0)]
# Over the dark login background (img/new_login_bk.bmp): its colour, light dots.
DARK_SPINNER = [(0x18, 0x24, 0x42), (0x35, 0x99, 0xE3), (0x8E, 0xC1, 0xFF), (0x3A, 0x55, 0x8A)]


def gif(frames, delays, see_through=False, palette=LIGHT_SPINNER):
    """An animated GIF of equal-sized frames (each a list of rows of palette indexes 0-3: background,
    accent, highlighted dot, dot); with see_through, index 0 is transparent so the picture lies
    over any background."""
    h, w = len(frames[0]), len(frames[0][0])
    out = bytearray(b"GIF89a" + struct.pack("<HHBBB", w, h, 0xF1, 0, 0))
    for c in palette:
        out += bytes(c)
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for frame, delay in zip(frames, delays):
        out += b"\x21\xF9\x04" + (b"\x09" if see_through else b"\x00") + struct.pack("<H", delay) + b"\x00\x00"
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, w, h, 0)
        # Literal codes only, with a clear code before the table would widen past 3 bits.
        bits, nbits, data = 0, 0, bytearray()

        def put(code):
            nonlocal bits, nbits
            bits |= code << nbits
            nbits += 3
            while nbits >= 8:
                data.append(bits & 0xFF)
                bits >>= 8
                nbits -= 8

        pixels = [v for row in frame for v in row]
        for i in range(0, len(pixels), 2):
            put(4)
            for v in pixels[i:i + 2]:
                put(v)
        put(5)
        if nbits:
            data.append(bits & 0xFF)
        out += b"\x02"
        for i in range(0, len(data), 255):
            block = data[i:i + 255]
            out += bytes([len(block)]) + block
        out += b"\x00"
    out += b"\x3B"
    return bytes(out)


def spinner(count, size=16):
    # A ring of dots with one highlighted dot going round.
    import math
    frames = []
    for f in range(count):
        rows = [[0] * size for _ in range(size)]
        for d in range(8):
            a = 2 * math.pi * d / 8
            cx = int(size / 2 + (size / 2 - 1.5 * (size // 16) - 1) * math.cos(a))
            cy = int(size / 2 + (size / 2 - 1.5 * (size // 16) - 1) * math.sin(a))
            colour = 2 if d == (f * 8 // count) else 3
            dot = range(-(size // 16), size // 16)
            for dy in dot:
                for dx in dot:
                    if 0 <= cy + dy < size and 0 <= cx + dx < size:
                        rows[cy + dy][cx + dx] = colour
        frames.append(rows)
    return frames


def main():
    out_dir, out_cpp, res_dir = sys.argv[1], sys.argv[2], sys.argv[3]
    res, files = images()
    os.makedirs(res_dir, exist_ok=True)
    lines = ["// Generated by tools/make_skin_images.py: the controls' skin images, built into the program.",
             "#include <cstdint>", "#include <vector>", "", '#include "platform/Resource.h"', "",
             "namespace {"]
    regs = []
    for n, (kind, rid, skin, canvas) in enumerate(res):
        data = canvas.png()
        with open(os.path.join(res_dir, f"{kind.lower()}_{rid}.png"), "wb") as f:
            f.write(data)
        lines.append(f"const std::uint8_t k{n}[] = {{" + ",".join(str(b) for b in data) + "};")
        t = {"BITMAP": "Bitmap", "PNG": "Png", "ICON": "Icon"}[kind]
        regs.append(f"    platform::Resource::Register(platform::ResType::{t}, {rid}, "
                    f"std::vector<std::uint8_t>(k{n}, k{n} + sizeof k{n}));")
    for rel, canvas in files:
        path = os.path.join(out_dir, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(canvas.png())
    # The pictures the windows load by file name (drawn in program_pictures.py).
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from program_pictures import pictures
    from cursor_pictures import cursors
    for rel, data in pictures() + cursors():
        path = os.path.join(out_dir, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    # Busy pictures of the login window and the waiting dialog.
    for rel, count, palette in (("linking.gif", 8, LIGHT_SPINNER), ("linking2.gif", 4, DARK_SPINNER),
                                ("img/loading.gif", 8, LIGHT_SPINNER)):
        path = os.path.join(out_dir, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(gif(spinner(count), [10] * count, palette=palette))
    # The K-line chart's loading animation, over either skin's chart background.
    with open(os.path.join(out_dir, "load.gif"), "wb") as f:
        f.write(gif(spinner(12, 32), [8] * 12, see_through=True))
    # The message centre's badge of a new message: a red tag with "N" in white.
    badge = Canvas(16, 11, (0xE0, 0x3C, 0x31, 255))
    for y in range(2, 9):
        badge.set(5, y, WHITE)
        badge.set(10, y, WHITE)
        badge.set(5 + (y - 2) * 5 // 6, y, WHITE)
    path = os.path.join(out_dir, "webdlg/images/new.png")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(badge.png())
    lines += ["}  // namespace", "", "void RegisterSkinImages() {", "    static const bool once = [] {"]
    lines += ["    " + r for r in regs]
    lines += ["        return true;", "    }();", "    (void)once;", "}", ""]
    with open(out_cpp, "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
