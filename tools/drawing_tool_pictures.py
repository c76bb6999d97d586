"""Buttons of the drawing-tool palette: img/<skin>/tool-<n>.png, each 20 x 40 (normal above,
pressed below), a small picture of the tool drawn from lines and shapes."""
import math

# Picture numbers by group and position: group 0 31-40, group 1 50-61, group 2 70-76.
KINDS = {
    31: "straight", 32: "segment", 33: "parallel", 34: "horizontal", 35: "vertical",
    36: "rectangle", 37: "band", 38: "channel", 39: "erase", 40: "eraseall",
    50: "up45", 51: "down45", 52: "sine", 53: "arc", 54: "speed", 55: "gann", 56: "fib",
    57: "percent", 58: "complex", 59: "cycle", 60: "fibtime", 61: "calendar",
    70: "uparrow", 71: "uprightarrow", 72: "upleftarrow", 73: "text", 74: "downarrow",
    75: "downrightarrow", 76: "downleftarrow",
}

ARROWS = {
    "uparrow": [(4, 6), (8, 2), (12, 6), (10, 6), (10, 14), (6, 14), (6, 6)],
    "downarrow": [(4, 10), (6, 10), (6, 2), (10, 2), (10, 10), (12, 10), (8, 14)],
    "uprightarrow": [(7, 2), (14, 2), (14, 9), (12, 7), (5, 14), (2, 11), (9, 4)],
    "upleftarrow": [(2, 9), (2, 2), (9, 2), (7, 4), (14, 11), (11, 14), (4, 7)],
    "downrightarrow": [(13, 7), (13, 14), (6, 14), (8, 12), (1, 5), (4, 2), (11, 9)],
    "downleftarrow": [(9, 14), (2, 14), (2, 7), (4, 9), (11, 2), (14, 5), (7, 12)],
}


def fill_polygon(c, pts, ox, oy, col):
    ys = [p[1] for p in pts]
    for y in range(min(ys), max(ys) + 1):
        xs = []
        n = len(pts)
        for i in range(n):
            (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % n]
            if y0 == y1:
                continue
            if min(y0, y1) <= y < max(y0, y1):
                xs.append(x0 + (y - y0) * (x1 - x0) / (y1 - y0))
        xs.sort()
        for a, b in zip(xs[::2], xs[1::2]):
            for x in range(int(round(a)), int(round(b)) + 1):
                c.set(ox + x, oy + y, col)


def draw_kind(c, kind, oy, pen, accent):
    def ln(x0, y0, x1, y1, col=pen):
        c.line(x0, oy + y0, x1, oy + y1, col)

    if kind == "straight":
        ln(2, 16, 17, 3)
    elif kind == "segment":
        ln(4, 14, 15, 5)
        c.rect(3, oy + 13, 6, oy + 16, accent)
        c.rect(14, oy + 4, 17, oy + 7, accent)
    elif kind == "parallel":
        ln(2, 12, 14, 3)
        ln(6, 17, 18, 8)
    elif kind == "horizontal":
        ln(2, 10, 17, 10)
    elif kind == "vertical":
        ln(10, 2, 10, 17)
    elif kind == "rectangle":
        c.frame(4, oy + 5, 16, oy + 15, pen)
    elif kind in ("band", "channel"):
        ln(2, 11, 17, 5)
        ln(2, 15, 17, 9, accent)
        ln(2, 7, 17, 1, accent)
    elif kind == "erase":
        ln(4, 15, 15, 4)
        ln(4, 4, 15, 15, (0xE0, 0x40, 0x40, 255))
    elif kind == "eraseall":
        ln(3, 8, 16, 8)
        ln(3, 12, 16, 12)
        ln(4, 4, 15, 15, (0xE0, 0x40, 0x40, 255))
        ln(4, 15, 15, 4, (0xE0, 0x40, 0x40, 255))
    elif kind == "up45":
        ln(4, 16, 16, 4)
    elif kind == "down45":
        ln(4, 4, 16, 16)
    elif kind == "sine":
        for x in range(2, 18):
            y = int(round(10 - 6 * math.sin((x - 2) / 15 * 2 * math.pi)))
            c.set(x, oy + y, pen)
    elif kind == "arc":
        for a in range(0, 180, 6):
            x = 10 + 7 * math.cos(math.radians(a))
            y = 14 - 9 * math.sin(math.radians(a))
            c.set(int(round(x)), oy + int(round(y)), pen)
    elif kind in ("speed", "gann"):
        rays = (0.3, 1, 3) if kind == "speed" else (0.25, 0.5, 1, 2, 4)
        for k in rays:
            dx = 15 if k <= 1 else int(15 / k)
            dy = int(dx * k)
            ln(2, 17, 2 + dx, 17 - min(dy, 15))
    elif kind in ("fib", "percent", "complex"):
        rows = (3, 7, 10, 13, 17) if kind == "fib" else (4, 10, 16) if kind == "percent" else (3, 6, 9, 12, 15, 17)
        for y in rows:
            ln(2, y, 17, y, pen if y in (rows[0], rows[-1]) else accent)
    elif kind == "cycle":
        for x in (3, 8, 13, 18):
            ln(x, 3, x, 17)
    elif kind == "fibtime":
        for x in (2, 4, 7, 12, 18):
            ln(x, 3, x, 17)
    elif kind == "calendar":
        c.frame(3, oy + 4, 17, oy + 17, pen)
        c.rect(3, oy + 4, 17, oy + 7, accent)
        for x in (6, 10, 14):
            for y in (10, 14):
                c.set(x, oy + y, pen)
    elif kind == "text":
        ln(5, 4, 15, 4)
        ln(10, 4, 10, 16)
    elif kind in ARROWS:
        col = (0x40, 0xC0, 0x60, 255) if kind.startswith("up") else (0xE0, 0x40, 0x40, 255)
        fill_polygon(c, ARROWS[kind], 2, oy + 2, col)


def tool_pictures(Canvas):
    out = []
    for skin, dark in (("black", True), ("white", False)):
        pen = (0xC8, 0xCE, 0xD8, 255) if dark else (0x40, 0x48, 0x58, 255)
        accent = (0x4A, 0x90, 0xE0, 255)
        pressed = (0x3A, 0x4E, 0x6E, 255) if dark else (0xCB, 0xD8, 0xEA, 255)
        for n, kind in KINDS.items():
            c = Canvas(20, 40, (0, 0, 0, 0))
            c.rect(0, 20, 20, 40, pressed)
            for oy in (0, 20):
                draw_kind(c, kind, oy, pen, accent)
            out.append((f"img/{skin}/tool-{n}.png", c))
    return out
