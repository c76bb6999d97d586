"""The pictures the program loads by file name from its folder: the display-defaults choices, the
login window (classic and new backgrounds with their buttons) and the disclaimer backgrounds.

No picture carries text: the windows draw their texts from the catalogue over them, so every
language reads the same pictures. Drawn from simple shapes, like everything in make_skin_images.
"""
import math
import struct

from make_skin_images import Canvas, MAGENTA, WHITE

CLEAR = (0, 0, 0, 0)
ACCENT = (0xE9, 0x9A, 0x25, 255)      # the orange of the dialog's "checked" marks
RISE_RED = (0xE0, 0x3A, 0x3A, 255)
FALL_GREEN = (0x2E, 0xB4, 0x4E, 255)
BLUE = (0x2F, 0x67, 0xC8, 255)


def rgba(r, g, b, a=255):
    return (r, g, b, a)


def blend(base, top):
    """top (with alpha) over base (opaque or not): straight-alpha compositing."""
    ta = top[3] / 255.0
    ba = base[3] / 255.0
    oa = ta + ba * (1 - ta)
    if oa <= 0:
        return CLEAR
    c = [int(round((top[i] * ta + base[i] * ba * (1 - ta)) / oa)) for i in range(3)]
    return (c[0], c[1], c[2], int(round(oa * 255)))


class Pic(Canvas):
    """A canvas whose fills blend by alpha, so see-through marks lie over what is below."""

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            i = y * self.w + x
            self.px[i] = list(blend(tuple(self.px[i]), c)) if c[3] < 255 else list(c)

    put = set

    def clear(self, l, t, r, b):
        for y in range(max(t, 0), min(b, self.h)):
            for x in range(max(l, 0), min(r, self.w)):
                self.px[y * self.w + x] = list(CLEAR)

    def fill(self, l, t, r, b, c):
        for y in range(max(t, 0), min(b, self.h)):
            for x in range(max(l, 0), min(r, self.w)):
                self.put(x, y, c)

    def box(self, l, t, r, b, c, width=1):
        for k in range(width):
            self.fill(l + k, t + k, r - k, t + k + 1, c)
            self.fill(l + k, b - k - 1, r - k, b - k, c)
            self.fill(l + k, t + k + 1, l + k + 1, b - k - 1, c)
            self.fill(r - k - 1, t + k + 1, r - k, b - k - 1, c)

    def poly(self, pts, c, width=1):
        for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
            self.line(x0, y0, x1, y1, c, width)

    def disc(self, cx, cy, radius, c):
        for y in range(int(cy - radius) - 1, int(cy + radius) + 2):
            for x in range(int(cx - radius) - 1, int(cx + radius) + 2):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= radius * radius:
                    self.put(x, y, c)


def tick_badge(c, right, bottom, size=14):
    # A round orange badge with a white tick: the "chosen" mark of a picture choice.
    cx, cy = right - size / 2 - 2, bottom - size / 2 - 2
    c.disc(cx, cy, size / 2, ACCENT)
    c.line(int(cx - 4), int(cy), int(cx - 1), int(cy + 3), WHITE, 2)
    c.line(int(cx - 1), int(cy + 3), int(cx + 4), int(cy - 3), WHITE, 2)


def candles(c, l, t, r, b, rise, fall, n=None, seed=3, width=3):
    """A small candle chart in the box, rising candles in rise and falling ones in fall."""
    step = width + 2
    n = n or max((r - l) // step, 1)
    level = 0.55
    for i in range(n):
        move = math.sin(i * 0.9 + seed) * 0.18 + (0.04 if i % 3 else -0.05)
        opened, closed = level, min(max(level + move, 0.1), 0.9)
        hi, lo = max(opened, closed) + 0.07, min(opened, closed) - 0.07
        y = lambda v: int(round(b - 1 - v * (b - t - 2)))
        x = l + i * step
        col = rise if closed >= opened else fall
        c.fill(x + width // 2, y(hi), x + width // 2 + 1, y(lo) + 1, col)
        c.fill(x, y(max(opened, closed)), x + width, y(min(opened, closed)) + 1, col)
        level = closed


def skin_miniature(white):
    """A miniature of the main window in one skin: title bar, toolbar, quote board and a chart."""
    w, h = 169, 84
    back = rgba(0xFF, 0xFF, 0xFF) if white else rgba(0x10, 0x10, 0x12)
    bar = rgba(0xF2, 0xF0, 0xEB) if white else rgba(0x24, 0x24, 0x24)
    line = rgba(0xCC, 0xC6, 0xBB) if white else rgba(0x3D, 0x3D, 0x3D)
    text = rgba(0x55, 0x55, 0x55) if white else rgba(0xB8, 0xB8, 0xB8)
    mini = Pic(w, h, back)
    mini.fill(0, 0, w, 9, rgba(0xE8, 0xE4, 0xDC) if white else rgba(0x1A, 0x1A, 0x1A))   # title bar
    mini.fill(4, 3, 18, 6, ACCENT)                                                        # logo
    for i in range(3):                                                                    # window buttons
        mini.fill(w - 8 - i * 7, 3, w - 4 - i * 7, 6, text)
    mini.fill(0, 9, w, 17, bar)                                                           # toolbar
    for i in range(8):
        mini.fill(4 + i * 10, 11, 11 + i * 10, 15, rgba(0x35, 0x99, 0xE3) if i == 0 else line)
    mini.fill(0, 17, w, 18, line)
    # Quote board on the left: a header row and rows of names and rising/falling prices.
    mini.fill(0, 18, 70, 24, bar)
    for row in range(8):
        y = 26 + row * 7
        mini.fill(3, y, 20, y + 3, text)
        mini.fill(26, y, 44, y + 3, RISE_RED if row % 3 != 1 else FALL_GREEN)
        mini.fill(50, y, 66, y + 3, FALL_GREEN if row % 3 == 1 else RISE_RED)
    mini.fill(70, 18, 71, h - 6, line)
    # Chart on the right: grid, candles and an average line.
    for gy in range(26, h - 8, 12):
        mini.fill(74, gy, w - 3, gy + 1, rgba(0xEE, 0xEE, 0xEE) if white else rgba(0x2A, 0x2A, 0x2A))
    candles(mini, 76, 22, w - 4, h - 10, RISE_RED, FALL_GREEN, seed=1)
    mini.poly([(76, 50), (96, 44), (116, 47), (136, 38), (w - 5, 34)], rgba(0xE3, 0x9A, 0x35), 1)
    mini.fill(0, h - 6, w, h, bar)                                                        # status bar
    mini.fill(4, h - 4, 40, h - 2, line)
    return mini


def skin_choice(white):
    # Two states side by side: not chosen, chosen (orange frame and badge).
    c = Pic(169 * 2, 84, CLEAR)
    for state in range(2):
        ox = state * 169
        c.blit(skin_miniature(white), ox, 0)
        c.box(ox, 0, ox + 169, 84, ACCENT if state else rgba(0x9B, 0x9B, 0x9B), 2 if state else 1)
        if state:
            tick_badge(c, ox + 169, 84, 16)
    return c


def panes_choice(layout):
    """One, two or four chart panes in a 80 x 62 choice; the text goes across the middle."""
    w, h = 80, 62
    c = Pic(w * 2, h, CLEAR)
    cells = {1: [(0, 0, 1, 1)], 2: [(0, 0, 1, 0.5), (0, 0.5, 1, 1)],
             4: [(0, 0, 0.5, 0.5), (0.5, 0, 1, 0.5), (0, 0.5, 0.5, 1), (0.5, 0.5, 1, 1)]}[layout]
    for state in range(2):
        ox = state * w
        frame = ACCENT if state else rgba(0x9B, 0x9B, 0x9B)
        c.fill(ox + 1, 1, ox + w - 1, h - 1, rgba(0x80, 0x80, 0x80, 40))
        l0, t0, r0, b0 = ox + 5, 5, ox + w - 5, h - 5
        for n, (a, b, cc, d) in enumerate(cells):
            l = int(l0 + a * (r0 - l0)) + (1 if a else 0)
            t = int(t0 + b * (b0 - t0)) + (1 if b else 0)
            r = int(l0 + cc * (r0 - l0)) - (1 if cc < 1 else 0)
            bt = int(t0 + d * (b0 - t0)) - (1 if d < 1 else 0)
            c.box(l, t, r, bt, rgba(0x9B, 0x9B, 0x9B, 200))
            # Candles in the upper part and volume bars at the foot of each pane, a lower pane's
            # candles under the caption's band (below).
            ct = max(t + 2, h // 2 + 10) if t > h // 2 - 8 and t < h // 2 + 8 else t + 2
            candles(c, l + 3, ct, r - 2, ct - 2 + max((bt - t) // 3, 4), rgba(0xE0, 0x3A, 0x3A, 170),
                    rgba(0x2E, 0xB4, 0x4E, 170), seed=n + 2, width=2 if layout == 4 else 3)
            for i in range((r - l - 4) // 4):
                vh = 1 + (i * 7 + n * 3) % 4
                c.fill(l + 3 + i * 4, bt - 2 - vh, l + 5 + i * 4, bt - 2, rgba(0x35, 0x99, 0xE3, 150))
        # The caption goes across the middle: a band free of pane lines from frame to frame, so the
        # text never lies over a drawing, however wide the choice is stretched.
        c.clear(ox + 1, h // 2 - 8, ox + w - 1, h // 2 + 8)
        c.fill(ox + 1, h // 2 - 8, ox + w - 1, h // 2 + 8, rgba(0x80, 0x80, 0x80, 40))
        c.box(ox, 0, ox + w, h, frame, 2 if state else 1)
        if state:
            tick_badge(c, ox + w, h, 12)
    return c


def colours_choice(red_up):
    """Rising and falling candles in the colour convention of the choice (62 x 62 per state)."""
    w, h = 62, 62
    c = Pic(w * 2, h, CLEAR)
    rise, fall = (RISE_RED, FALL_GREEN) if red_up else (FALL_GREEN, RISE_RED)
    for state in range(2):
        ox = state * w
        c.fill(ox + 1, 1, ox + w - 1, h - 1, rgba(0x80, 0x80, 0x80, 40))
        # A rising candle with an up arrow on the left, a falling one with a down arrow on the right.
        c.fill(ox + 14, 6, ox + 15, 22, rise)
        c.fill(ox + 10, 9, ox + 19, 19, rise)
        c.fill(ox + 30, 40, ox + 31, 57, fall)
        c.fill(ox + 26, 43, ox + 35, 53, fall)
        for k in range(4):
            c.fill(ox + 26 - k, 8 + k, ox + 27 + k, 9 + k, rise)
            c.fill(ox + 42 - k, 55 - k, ox + 43 + k, 56 - k, fall)
        c.fill(ox + 26, 12, ox + 27, 20, rise)
        c.fill(ox + 42, 43, ox + 43, 52, fall)
        c.box(ox, 0, ox + w, h, ACCENT if state else rgba(0x9B, 0x9B, 0x9B), 2 if state else 1)
        if state:
            tick_badge(c, ox + w, h, 12)
    return c


def push_button(w, h, fills, edge, radius=3):
    # State images stacked vertically (normal, pressed, hover[, disabled]), each a rounded plate
    # with a top-to-bottom gradient inside a one-pixel edge.
    c = Pic(w, h * len(fills), CLEAR)

    def inside(x, y, l, t, r, b, rad):
        dx = max(l + rad - x, x - (r - 1 - rad), 0)
        dy = max(t + rad - y, y - (b - 1 - rad), 0)
        return dx * dx + dy * dy <= rad * rad

    for i, (top, bottom) in enumerate(fills):
        y0 = i * h
        for y in range(h):
            k = y / max(h - 1, 1)
            col = tuple(int(top[j] + (bottom[j] - top[j]) * k) for j in range(3)) + (255,)
            for x in range(w):
                if inside(x, y, 1, 1, w - 1, h - 1, max(radius - 1, 0)):
                    c.set(x, y0 + y, col)
                elif inside(x, y, 0, 0, w, h, radius):
                    c.set(x, y0 + y, edge)
    return c


def window_mark_strip(kind, size_w, size_h, hover_fill, pen, states, back=MAGENTA):
    """Minimise or close marks stacked vertically, one per state (fill None = no plate)."""
    c = Pic(size_w, size_h * len(states), back)
    for i, plate in enumerate(states):
        y0 = i * size_h
        if plate:
            c.round_rect(1, y0 + 1, size_w - 1, y0 + size_h - 1, plate, 3)
        m = size_w // 4
        if kind == "min":
            c.fill(m + 1, y0 + size_h // 2 + 2, size_w - m - 1, y0 + size_h // 2 + 4, pen)
        else:
            c.line(m + 1, y0 + m + 1, size_w - m - 2, y0 + size_h - m - 2, pen, 2)
            c.line(size_w - m - 2, y0 + m + 1, m + 1, y0 + size_h - m - 2, pen, 2)
    return c


def login_classic_background():
    w, h = 520, 310
    c = Pic(w, h, WHITE)
    c.vgradient(0, 0, w, 76, (0x2F, 0x67, 0xC8), (0x1E, 0x4A, 0x96))
    # A gold-bar mark at the left of the band, where the title text follows it.
    c.round_rect(10, 12, 28, 24, rgba(0xD7, 0xBC, 0x62), 2)
    c.round_rect(14, 8, 24, 14, rgba(0xF0, 0xD6, 0x80), 2)
    # Faint price waves across the band.
    for k, a in ((0, 50), (1, 35)):
        pts = [(x, int(58 - 8 * k + 7 * math.sin(x / 37.0 + k))) for x in range(0, w, 8)]
        c.poly(pts, rgba(0xFF, 0xFF, 0xFF, a), 1)
    c.fill(0, 76, w, 78, rgba(0xD7, 0xBC, 0x62))
    # A framed chart illustration on the left of the form.
    c.fill(22, 96, 182, 250, rgba(0xF5, 0xF8, 0xFC))
    c.box(22, 96, 182, 250, rgba(0xD8, 0xE0, 0xEC))
    for gy in range(110, 250, 20):
        c.fill(24, gy, 180, gy + 1, rgba(0xE6, 0xEC, 0xF4))
    candles(c, 30, 104, 176, 210, RISE_RED, FALL_GREEN, seed=0, width=5)
    for i in range(20):
        vh = 4 + (i * 13) % 22
        c.fill(30 + i * 7, 246 - vh, 35 + i * 7, 246, rgba(0x35, 0x99, 0xE3, 140))
    # The links' strip at the foot.
    c.fill(0, 274, w, h, rgba(0xF0, 0xF2, 0xF5))
    c.fill(0, 274, w, 275, rgba(0xDD, 0xE2, 0xEA))
    c.box(0, 0, w, h, rgba(0x9A, 0xA6, 0xB8))
    return c


def login_new_background():
    w, h = 654, 400
    c = Pic(w, h, rgba(0x18, 0x24, 0x42))
    c.vgradient(0, 0, w, 130, (0x1E, 0x34, 0x62), (0x18, 0x24, 0x42))
    for k, a in ((0, 40), (1, 28), (2, 18)):
        pts = [(x, int(96 - 14 * k + 10 * math.sin(x / 53.0 + 1.7 * k))) for x in range(0, w, 8)]
        c.poly(pts, rgba(0x8E, 0xC1, 0xFF, a), 2)
    c.round_rect(14, 14, 34, 28, rgba(0xD7, 0xBC, 0x62), 2)
    c.round_rect(19, 9, 30, 16, rgba(0xF0, 0xD6, 0x80), 2)
    # Soft panel behind the form.
    c.fill(110, 140, 544, 340, rgba(0xFF, 0xFF, 0xFF, 14))
    c.box(110, 140, 544, 340, rgba(0x8E, 0xC1, 0xFF, 50))
    c.box(0, 0, w, h, rgba(0x3A, 0x55, 0x8A))
    return c


def label_icon(kind):
    # 20 x 23 pictures in front of the account and password boxes: a person and a padlock.
    c = Pic(20, 23, CLEAR)
    ink = rgba(0xDE, 0xE7, 0xFF)
    if kind == "account":
        c.disc(10, 8, 4.2, ink)
        c.disc(10, 21, 8, ink)
        c.clear(0, 20, 20, 23)
    else:
        c.box(5, 3, 15, 14, ink, 2)
        c.fill(3, 10, 17, 21, ink)
        c.fill(9, 13, 11, 18, rgba(0x18, 0x24, 0x42))
    return c


def combo_arrow():
    c = Pic(16, 16, CLEAR)
    for k in range(5):
        c.fill(3 + k, 6 + k, 13 - k, 7 + k, rgba(0x3E, 0x4D, 0x77))
    return c


def combo_close():
    c = Pic(16, 16, CLEAR)
    c.disc(8, 8, 7, rgba(0xC8, 0xCE, 0xDA))
    c.line(5, 5, 10, 10, WHITE, 2)
    c.line(10, 5, 5, 10, WHITE, 2)
    return c


def login_check_box():
    """The new login window's remember mark: 16 x 16 states, the upper one unticked, the lower ticked."""
    c = Pic(16, 32, CLEAR)
    for top in (0, 16):
        c.round_rect(1, top + 1, 15, top + 15, rgba(0xA0, 0xAA, 0xBE), 2)
        c.round_rect(2, top + 2, 14, top + 14, WHITE, 2)
    c.line(4, 24, 6, 27, rgba(0x35, 0x99, 0xE3), 2)
    c.line(6, 27, 11, 20, rgba(0x35, 0x99, 0xE3), 2)
    return c


def login_box_ground(w, h, disabled):
    """The white rounded box the new login window lays under its account and password boxes (a
    grey one while a login runs)."""
    c = Pic(w, h, CLEAR)
    edge = rgba(0x6A, 0x7A, 0x98) if disabled else rgba(0x8E, 0xC1, 0xFF)
    face = rgba(0xC8, 0xCC, 0xD4) if disabled else WHITE
    c.round_rect(0, 0, w, h, edge, 6)
    c.round_rect(1, 1, w - 1, h - 1, face, 5)
    return c


def login_language_flag(lang):
    """The new login window's language flag: the English one (English and Chinese) or the
    Vietnamese one, on a see-through ground."""
    f = flag(lang)
    c = Pic(f.w, f.h, CLEAR)
    for y in range(f.h):
        for x in range(f.w):
            px = tuple(f.px[y * f.w + x])
            if px[:3] != MAGENTA[:3]:
                c.set(x, y, px)
    return c


def login_drop_down():
    c = Pic(10, 6, CLEAR)
    for k in range(5):
        c.fill(k, k, 10 - k, k + 1, rgba(0xDE, 0xE7, 0xFF))
    return c


def net_tip_close():
    """Bitmap 440: the network tip's close button, three 16 x 16 states stacked (normal, hovered,
    pressed) on magenta, the see-through colour; a grey cross reads on the tip's light and dark
    bubbles alike."""
    c = Pic(16, 48, MAGENTA)
    for i, plate in enumerate((None, rgba(0xE0, 0x50, 0x40), rgba(0xA0, 0x30, 0x28))):
        top = i * 16
        ink = rgba(0x88, 0x88, 0x88) if plate is None else WHITE
        if plate is not None:
            c.disc(8, top + 8, 7.5, plate)
        c.line(4, top + 4, 10, top + 10, ink, 2)
        c.line(10, top + 4, 4, top + 10, ink, 2)
    return c


def language_frame():
    """Bitmap 358: the classic login window's language area frame, two states stacked (normal,
    hovered), magenta see-through inside, over the window's blue band."""
    w, h = 75, 23
    c = Pic(w, 2 * h, MAGENTA)
    c.box(0, 0, w, h, rgba(0x5A, 0x8C, 0xDC))
    c.box(0, h, w, 2 * h, rgba(0xE6, 0xEC, 0xF6))
    c.box(1, h + 1, w - 1, 2 * h - 1, rgba(0x9A, 0xB8, 0xE6))
    return c


def disclaimer_background(white):
    w, h = 680, 580
    body = rgba(0xFF, 0xFF, 0xFF) if white else rgba(0x1A, 0x1A, 0x1A)
    band = rgba(0xF4, 0xF4, 0xF4) if white else rgba(0x24, 0x24, 0x24)
    edge = rgba(0xCC, 0xC6, 0xBB) if white else rgba(0x3D, 0x3D, 0x3D)
    c = Pic(w, h, body)
    c.fill(0, 0, w, 40, band)
    c.fill(0, 40, w, 41, edge)
    c.fill(31, 42, 35, 55, ACCENT)            # a mark before the title text
    c.box(31, 64, w - 31, h - 91, edge)        # frame round the page
    c.fill(0, h - 80, w, h, band)              # button strip
    c.fill(0, h - 80, w, h - 79, edge)
    c.box(0, 0, w, h, edge)
    return c


def bmp(canvas):
    """A 24-bit bottom-up Windows bitmap of the canvas (alpha dropped)."""
    row = (canvas.w * 3 + 3) & ~3
    data = bytearray()
    for y in range(canvas.h - 1, -1, -1):
        line = bytearray()
        for x in range(canvas.w):
            r, g, b, _ = canvas.px[y * canvas.w + x]
            line += bytes((b, g, r))
        line += b"\x00" * (row - len(line))
        data += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, canvas.w, canvas.h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + bytes(data)


def ico(canvas):
    """An icon file of one image, stored as PNG (as icon files may hold it)."""
    data = canvas.png()
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", canvas.w % 256, canvas.h % 256, 0, 0, 1, 32, len(data), 6 + 16)
    return header + entry + data


def pictures():
    """(path under the program folder, bytes) of every picture loaded by name."""
    out = []
    png = lambda path, c: out.append((path, c.png()))
    bitmap = lambda path, c: out.append((path, bmp(c)))
    # Display defaults: two state images side by side (not chosen, chosen).
    png("img/white-skin-setting.png", skin_choice(True))
    png("img/black-skin-setting.png", skin_choice(False))
    for n in (1, 2, 4):
        png(f"img/chart{n}.png", panes_choice(n))
    png("img/redup.png", colours_choice(True))
    png("img/reddown.png", colours_choice(False))
    # Its OK button: three states stacked (normal, pressed, hover), one per skin.
    png("img/white/default-setting-ok.png",
        push_button(90, 26, [((0xF5, 0xB2, 0x5A), (0xE3, 0x99, 0x35)), ((0xC8, 0x80, 0x28), (0xB4, 0x70, 0x1E)),
                             ((0xFA, 0xC4, 0x78), (0xF0, 0xA8, 0x48))], rgba(0xB4, 0x70, 0x1E)))
    png("img/black/default-setting-ok.png",
        push_button(90, 26, [((0x4A, 0x82, 0xE0), (0x2F, 0x67, 0xC8)), ((0x22, 0x52, 0xA8), (0x1E, 0x4A, 0x96)),
                             ((0x62, 0x96, 0xEA), (0x4A, 0x82, 0xE0))], rgba(0x1E, 0x4A, 0x96)))
    # Login window, classic background.
    bitmap("img/login-bk.bmp", login_classic_background())
    hover = rgba(0x5A, 0x8C, 0xDC)
    bitmap("img/login-min.bmp", window_mark_strip("min", 21, 21, hover, WHITE, [None, hover]))
    bitmap("img/login-close.bmp", window_mark_strip("close", 21, 21, hover, WHITE, [None, rgba(0xE0, 0x50, 0x40)]))
    png("img/login-btn.png",
        push_button(193, 32, [((0xF8, 0xD8, 0x84), (0xE8, 0xB8, 0x4C)), ((0xD8, 0xA4, 0x3C), (0xC8, 0x94, 0x30)),
                              ((0xFC, 0xE4, 0x9C), (0xF0, 0xC8, 0x64)), ((0xE4, 0xE4, 0xE4), (0xCC, 0xCC, 0xCC))],
                    rgba(0xB0, 0x88, 0x30), 4))
    # Login window, new background.
    bitmap("img/new_login_bk.bmp", login_new_background())
    png("img/login-btn2.png",
        push_button(320, 50, [((0x4A, 0x82, 0xE0), (0x2F, 0x67, 0xC8)), ((0x22, 0x52, 0xA8), (0x1E, 0x4A, 0x96)),
                              ((0x62, 0x96, 0xEA), (0x4A, 0x82, 0xE0)), ((0x70, 0x78, 0x88), (0x5A, 0x62, 0x70))],
                    rgba(0x1E, 0x4A, 0x96), 6))
    png("img/btn-min.png", window_mark_strip("min", 34, 34, None, WHITE,
                                             [None, rgba(0x14, 0x1E, 0x38), rgba(0x3A, 0x55, 0x8A)], CLEAR))
    png("img/btn-close.png", window_mark_strip("close", 34, 34, None, WHITE,
                                               [None, rgba(0xA0, 0x30, 0x28), rgba(0xE0, 0x50, 0x40)], CLEAR))
    png("img/lable-account.png", label_icon("account"))
    png("img/lable-pwd.png", label_icon("pwd"))
    png("img/cmb_arrow.png", combo_arrow())
    png("img/cmb_close.png", combo_close())
    png("img/checkbox.png", login_check_box())
    png("img/cmb-bk.png", login_box_ground(330, 37, False))
    png("img/cmb-bk-disable.png", login_box_ground(330, 37, True))
    png("img/pwd-edit-bk.png", login_box_ground(312, 37, False))
    png("img/pwd-edit-bk-disable.png", login_box_ground(312, 37, True))
    png("img/Login_EN_pc.png", login_language_flag(2))
    png("img/Login_VN_pc.png", login_language_flag(3))
    png("img/Login_drop_down.png", login_drop_down())
    # Disclaimer backgrounds, stretched over the dialog.
    bitmap("img/mianzeshengming-bk.bmp", disclaimer_background(False))
    bitmap("img/mianzeshengming-white-bk.bmp", disclaimer_background(True))
    # The full-screen bar's logo (the size of its double-click area).
    png("img/f11-logo.png", f11_logo())
    # The report and news windows' icon: the program's mark.
    out.append(("img/html-logo.ico", ico(program_icon(32))))
    # The contract sheet's fold button: folded (plus) and unfolded (minus), side by side.
    bitmap("img/cell-right-btn.bmp", cell_button_strip())
    # The skinned scroll bar's bitmap, in its grey colours: the track, the thumb, the thumb dragged.
    bitmap("ScrollBar.bmp", scroll_bar_strip())
    out += window_icon_files()
    return out


def window_icon_files():
    """The program's icon file: the login, disclaimer and mini windows show it on the desktop."""
    return [("img/main.ico", ico(program_icon(64)))]


def scroll_bar_strip():
    grey, dark = rgba(0xD2, 0xD2, 0xD2), rgba(0x73, 0x73, 0x73)
    c = Pic(48, 16, grey)
    c.box(16, 0, 32, 16, dark)
    c.fill(32, 0, 48, 16, dark)
    return c


def f11_logo():
    # Two stacked gold bars and a rising candle trio, on a see-through ground.
    c = Pic(60, 30, CLEAR)
    c.round_rect(6, 14, 30, 24, rgba(0xD7, 0xBC, 0x62), 2)
    c.round_rect(11, 7, 25, 15, rgba(0xF0, 0xD6, 0x80), 2)
    for i, (top, bottom) in enumerate(((16, 25), (11, 21), (5, 15))):
        x = 36 + i * 7
        c.fill(x + 2, top - 2, x + 3, bottom + 2, RISE_RED)
        c.fill(x, top, x + 5, bottom, RISE_RED)
    return c


def program_icon(size=64):
    """The program's icon (the window and the notification area): the logo's mark, three rising
    dark bars on an orange rounded square, on a see-through ground."""
    c = Pic(size, size, CLEAR)
    u = size / 32.0
    c.round_rect(0, 0, size, size, rgba(0xE6, 0xAA, 0x28), int(6 * u))
    bar = rgba(0x28, 0x28, 0x28)
    for i, top in enumerate((17, 11, 5)):
        left = int((6 + i * 8) * u)
        c.fill(left, int(top * u), left + int(5 * u), int(27 * u), bar)
    return c


def cell_button_strip():
    c = Pic(24, 12, WHITE)
    for i in range(2):
        c.box(i * 12 + 1, 1, i * 12 + 11, 11, rgba(0x7A, 0x8A, 0xA0))
        c.fill(i * 12 + 3, 5, i * 12 + 9, 7, rgba(0x2F, 0x4F, 0x7F))
    c.fill(4, 3, 6, 9, rgba(0x2F, 0x4F, 0x7F))
    return c


def draw_icon(n):
    """Icon n (1-14) of the formula language's icon drawing: 15 x 15 on magenta, the see-through
    colour. Rise and fall arrows, marks and signs a chart reader knows at a glance."""
    c = Pic(15, 15, MAGENTA)
    red, green, yellow = RISE_RED, FALL_GREEN, rgba(0xF0, 0xC0, 0x20)
    blue, grey = BLUE, rgba(0x9A, 0x9A, 0x9A)

    def arrow(up, col):
        for k in range(6):
            y = 1 + k if up else 13 - k
            c.fill(7 - k, y, 8 + k, y + 1, col)
        if up:
            c.fill(5, 7, 10, 14, col)
        else:
            c.fill(5, 1, 10, 8, col)

    def triangle(up, col):
        for k in range(7):
            y = 3 + k if up else 11 - k
            c.fill(7 - k, y, 8 + k, y + 1, col)

    if n == 1:
        arrow(True, red)
    elif n == 2:
        arrow(False, green)
    elif n == 3:
        c.disc(7, 7, 6, yellow)
        c.fill(4, 4, 6, 6, rgba(0x40, 0x30, 0x00))
        c.fill(9, 4, 11, 6, rgba(0x40, 0x30, 0x00))
        c.line(4, 9, 7, 11, rgba(0x40, 0x30, 0x00))
        c.line(7, 11, 10, 9, rgba(0x40, 0x30, 0x00))
    elif n == 4:
        c.disc(7, 7, 6, grey)
        c.fill(4, 4, 6, 6, rgba(0x20, 0x20, 0x20))
        c.fill(9, 4, 11, 6, rgba(0x20, 0x20, 0x20))
        c.line(4, 11, 7, 9, rgba(0x20, 0x20, 0x20))
        c.line(7, 9, 10, 11, rgba(0x20, 0x20, 0x20))
    elif n == 5:
        c.disc(7, 7, 6, red)
    elif n == 6:
        c.disc(7, 7, 6, green)
    elif n == 7:
        triangle(True, red)
    elif n == 8:
        triangle(False, green)
    elif n == 9:
        star(c, 7.5, 7.8, 7, yellow)
    elif n == 10:
        for k in range(7):
            c.fill(7 - k, 1 + k, 8 + k, 2 + k, blue)
            c.fill(7 - k, 13 - k, 8 + k, 14 - k, blue)
    elif n == 11:
        c.fill(2, 2, 13, 13, red)
        c.box(2, 2, 13, 13, rgba(0x80, 0x10, 0x10))
    elif n == 12:
        c.fill(2, 2, 13, 13, green)
        c.box(2, 2, 13, 13, rgba(0x10, 0x60, 0x20))
    elif n == 13:
        c.line(2, 8, 6, 12, green, 2)
        c.line(6, 12, 13, 3, green, 2)
    else:
        c.line(2, 2, 12, 12, red, 2)
        c.line(12, 2, 2, 12, red, 2)
    return c


def star(c, cx, cy, outer, col):
    # A filled five-pointed star, by testing each pixel against the ten-sided outline.
    inner = outer * 0.4
    pts = []
    for k in range(10):
        a = -math.pi / 2 + k * math.pi / 5
        r = outer if k % 2 == 0 else inner
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    for y in range(int(cy - outer) - 1, int(cy + outer) + 2):
        for x in range(int(cx - outer) - 1, int(cx + outer) + 2):
            px, py, inside = x + 0.5, y + 0.5, False
            for (x0, y0), (x1, y1) in zip(pts, pts[1:] + pts[:1]):
                if (y0 > py) != (y1 > py) and px < x0 + (py - y0) * (x1 - x0) / (y1 - y0):
                    inside = not inside
            if inside:
                c.set(x, y, col)


def flag(lang):
    """20 x 14 language flags on magenta: simplified Chinese, traditional Chinese, English,
    Vietnamese."""
    c = Pic(20, 14, MAGENTA)
    red, yellow = rgba(0xDE, 0x29, 0x10), rgba(0xFF, 0xDE, 0x00)
    if lang in (0, 3):
        c.fill(0, 0, 20, 14, red)
        if lang == 0:
            star(c, 4.5, 4.5, 3.2, yellow)
            for x, y in ((9, 1.8), (10.5, 3.8), (10.5, 6.3), (9, 8.2)):
                star(c, x, y, 1.1, yellow)
        else:
            star(c, 10, 7, 5, yellow)
    elif lang == 1:
        # Traditional script: a red field with a white five-petal flower.
        c.fill(0, 0, 20, 14, red)
        for k in range(5):
            a = -math.pi / 2 + k * 2 * math.pi / 5
            c.disc(10 + 2.6 * math.cos(a), 7 + 2.6 * math.sin(a), 2.0, WHITE)
        c.disc(10, 7, 0.9, red)
    else:
        blue = rgba(0x01, 0x21, 0x69)
        c.fill(0, 0, 20, 14, blue)
        c.line(0, 0, 19, 13, WHITE, 2)
        c.line(19, 0, 0, 13, WHITE, 2)
        c.line(0, 0, 19, 13, rgba(0xC8, 0x10, 0x2E), 1)
        c.line(19, 0, 0, 13, rgba(0xC8, 0x10, 0x2E), 1)
        c.fill(8, 0, 12, 14, WHITE)
        c.fill(0, 5, 20, 9, WHITE)
        c.fill(9, 0, 11, 14, rgba(0xC8, 0x10, 0x2E))
        c.fill(0, 6, 20, 8, rgba(0xC8, 0x10, 0x2E))
    c.box(0, 0, 20, 14, rgba(0x60, 0x60, 0x60, 120))
    return c


def check_pair(dark):
    # Two 14 x 14 check boxes side by side on magenta (the mask colour): unticked, ticked.
    c = Pic(28, 14, MAGENTA)
    edge = rgba(0x9B, 0x9B, 0x9B) if dark else rgba(0x8C, 0x8C, 0x8C)
    face = rgba(0x26, 0x26, 0x26) if dark else rgba(0xFF, 0xFF, 0xFF)
    for i in range(2):
        c.fill(i * 14 + 1, 1, i * 14 + 13, 13, edge)
        c.fill(i * 14 + 2, 2, i * 14 + 12, 12, face)
    c.line(14 + 4, 7, 14 + 6, 9, ACCENT, 2)
    c.line(14 + 6, 9, 14 + 10, 4, ACCENT, 2)
    return c


def combo_button():
    # The account box's drop-down button: normal, hovered and pressed, side by side (17 x 21 each).
    c = Pic(51, 21, MAGENTA)
    for i, face in enumerate((rgba(0xF0, 0xF2, 0xF5), rgba(0xE2, 0xEA, 0xF6), rgba(0xC8, 0xD6, 0xEC))):
        c.fill(i * 17, 0, i * 17 + 17, 21, face)
        c.box(i * 17, 0, i * 17 + 17, 21, rgba(0xA8, 0xB4, 0xC4))
        for k in range(4):
            c.fill(i * 17 + 5 + k, 9 + k, i * 17 + 12 - k, 10 + k, rgba(0x3E, 0x4D, 0x77))
    return c


def disclaimer_icon():
    # The status bar's disclaimer link: a 16 x 16 orange disc with a white exclamation mark, on
    # magenta (the mask colour).
    c = Pic(16, 16, MAGENTA)
    c.disc(8, 8, 7.5, ACCENT)
    c.fill(7, 3, 9, 10, WHITE)
    c.fill(7, 11, 9, 13, WHITE)
    return c


def end_mark():
    # The status bar's right end: a 10 x 10 grip of grey dots rising to the right, on magenta.
    c = Pic(10, 10, MAGENTA)
    grey = rgba(0x80, 0x80, 0x80)
    for row in range(3):
        for col in range(3 - row):
            x = 8 - col * 3
            y = 8 - row * 3
            c.fill(x - 1, y - 1, x + 1, y + 1, grey)
    return c


def pane_button_strip(white):
    """The trade pane's dock and close buttons (skin bitmap kind 17 on the white skin, 507 on the
    black one): three 30 x 20 plates stacked (normal, hovered or pressed, both), which the buttons
    stretch over themselves and write their mark on. Magenta corners let the caption strip show."""
    w, h = 30, 20
    if white:
        looks = [((0xEE, 0xEE, 0xEE), (0xDD, 0xDD, 0xDD), (0xB4, 0xB4, 0xB4)),
                 ((0xF8, 0xF8, 0xF8), (0xE6, 0xEE, 0xF8), (0x7A, 0x9C, 0xCC)),
                 ((0xC8, 0xC8, 0xC8), (0xC0, 0xC0, 0xC0), (0x8C, 0x8C, 0x8C))]
    else:
        looks = [((0x3A, 0x3A, 0x3A), (0x1A, 0x1A, 0x1A), (0x55, 0x55, 0x55)),
                 ((0x4A, 0x4A, 0x4A), (0x30, 0x30, 0x30), (0x8A, 0x8A, 0x8A)),
                 ((0x14, 0x14, 0x14), (0x0E, 0x0E, 0x0E), (0x55, 0x55, 0x55))]
    c = Pic(w, h * len(looks), MAGENTA)
    for i, (light, face, edge) in enumerate(looks):
        top = i * h
        c.round_rect(0, top, w, top + h, rgba(*edge), 3)
        c.round_rect(1, top + 1, w - 1, top + h - 1, rgba(*face), 2)
        # A lighter line under the top edge gives the plate its rise; the rest is one face.
        c.fill(3, top + 1, w - 3, top + 2, rgba(*light))
    return c


def resources():
    """(type, id, canvas) of the bitmap resources loaded by id by the login window and the
    disclaimer."""
    out = [("BITMAP", rid, flag(lang)) for lang, rid in enumerate((261, 260, 259, 139))]
    out.append(("BITMAP", 117, combo_button()))
    # The status bar's disclaimer icon (384) and right end mark (418).
    out.append(("BITMAP", 384, disclaimer_icon()))
    out.append(("BITMAP", 418, end_mark()))
    out.append(("BITMAP", 358, language_frame()))
    out.append(("BITMAP", 440, net_tip_close()))
    # The trade pane's dock and close buttons: 53105 (skin bitmap kind 17) white, 507 black.
    out.append(("BITMAP", 53105, pane_button_strip(True)))
    out.append(("BITMAP", 507, pane_button_strip(False)))
    # Check box pairs of the disclaimer: 636 for the white skin (also the colour manager's kind
    # 19), 635 for the black skin.
    out.append(("BITMAP", 636, check_pair(False)))
    out.append(("BITMAP", 635, check_pair(True)))
    # The System Setup dialog's check boxes: 53107 for the white theme, 491 for the black one.
    out.append(("BITMAP", 53107, check_pair(False)))
    out.append(("BITMAP", 491, check_pair(True)))
    # The chart's formula icons 1-14.
    out += [("BITMAP", 467 + n, draw_icon(n)) for n in range(1, 15)]
    # The program's icon (128): the main window's and the notification area's.
    out.append(("ICON", 128, program_icon()))
    return out
