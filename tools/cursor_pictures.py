"""Cursor files of the program's cursor/ folder: the five drawing-tool cursors of the charts
(hover, move, select, erase, draw) and the left-right cursor of a chart's time strip. Each is a
32 x 32 picture drawn here from lines and shapes, stored as a .cur file holding one PNG."""
import struct

from make_skin_images import Canvas, BLACK, WHITE

SIZE = 32


def outlined(c, pts, width=1):
    """A black stroke with a white edge around it, so it shows on either skin."""
    for dx in (-1, 0, 1):
        for dy in (-1, 0, 1):
            for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
                c.line(x0 + dx, y0 + dy, x1 + dx, y1 + dy, WHITE, width)
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        c.line(x0, y0, x1, y1, BLACK, width)


def arrow_head(c, x, y, dx, dy):
    """A small filled head at (x, y) pointing along (dx, dy)."""
    for k in range(4):
        px, py = -dy, dx
        for s in range(-k, k + 1):
            c.set(x - dx * k + px * s, y - dy * k + py * s, BLACK)


def fill(c, pts, colour):
    """Fills the polygon (pixel centres inside it)."""
    n = len(pts)
    for y in range(SIZE):
        for x in range(SIZE):
            inside = False
            for i in range(n):
                (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % n]
                if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
                    inside = not inside
            if inside:
                c.set(x, y, colour)


def pointer(c):
    """The plain arrow the hover and select cursors start from (hot spot 0, 0)."""
    pts = [(0, 0), (0, 15), (4, 11), (7, 17), (9, 16), (6, 10), (11, 10)]
    fill(c, pts, WHITE)
    outlined(c, pts + [(0, 0)])


def hover():
    c = Canvas(SIZE, SIZE)
    pointer(c)
    outlined(c, [(14, 26), (28, 14)])  # the line under the pointer
    return c, (0, 0)


def select():
    c = Canvas(SIZE, SIZE)
    pointer(c)
    c.frame(15, 15, 24, 24, WHITE)
    c.frame(16, 16, 23, 23, BLACK)
    c.rect(18, 18, 21, 21, BLACK)
    return c, (0, 0)


def move():
    c = Canvas(SIZE, SIZE)
    m = 15
    outlined(c, [(m, 3), (m, 27)])
    outlined(c, [(3, m), (27, m)])
    for x, y, dx, dy in ((m, 3, 0, -1), (m, 27, 0, 1), (3, m, -1, 0), (27, m, 1, 0)):
        arrow_head(c, x, y, dx, dy)
    return c, (m, m)


def erase():
    c = Canvas(SIZE, SIZE)
    # A tilted rubber block with its working edge at the hot spot.
    body = [(4, 27), (24, 7), (28, 11), (8, 31)]
    fill(c, body, WHITE)
    outlined(c, body + [(4, 27)])
    outlined(c, [(10, 21), (14, 25)])
    return c, (4, 27)


def draw():
    c = Canvas(SIZE, SIZE)
    m = 15
    outlined(c, [(m, 2), (m, 12)])
    outlined(c, [(m, 18), (m, 28)])
    outlined(c, [(2, m), (12, m)])
    outlined(c, [(18, m), (28, m)])
    c.set(m, m, BLACK)
    return c, (m, m)


def left_right():
    c = Canvas(SIZE, SIZE)
    m = 15
    outlined(c, [(3, m), (27, m)])
    outlined(c, [(m, 9), (m, 21)])
    arrow_head(c, 3, m, -1, 0)
    arrow_head(c, 27, m, 1, 0)
    return c, (m, m)


def cur_file(canvas, hot):
    png = canvas.png()
    header = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", canvas.w % 256, canvas.h % 256, 0, 0, hot[0], hot[1], len(png), 6 + 16)
    return header + entry + png


def cursors():
    files = {"hover.cur": hover, "hmove.cur": move, "hselect.cur": select, "herase.cur": erase,
             "hdraw.cur": draw, "hLeftright.cur": left_right}
    return [("cursor/" + name, cur_file(*make())) for name, make in files.items()]
