"""Pictures of the tick view: the tick lists' arrows and filter button, and the trade strip's
buttons, price-move arrows and spin arrows. Called by make_skin_images.py with its Canvas class;
returns (type, id, canvas) for the resources."""

MAGENTA = (255, 0, 255, 255)
WHITE = (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)


def _rgb(cref):
    return (cref & 0xFF, (cref >> 8) & 0xFF, (cref >> 16) & 0xFF, 255)


def _arrow(Canvas, w, h, up, colour, back=CLEAR):
    # A solid triangle head over a stem, pointing up or down.
    c = Canvas(w, h, back)
    head = (h + 1) // 2
    for row in range(head):
        half = (row * (w - 1)) // max(2 * (head - 1), 1)
        y = row if up else h - 1 - row
        c.rect(w // 2 - half, y, w // 2 + half + 1, y + 1, colour)
    stem = max(w // 3, 1)
    top, bottom = (head, h) if up else (0, h - head)
    c.rect(w // 2 - stem // 2, top, w // 2 - stem // 2 + stem, bottom, colour)
    return c


def _filter_button(Canvas):
    # The full tick list's filter button: a funnel on a rounded face, two 30x40 frames (normal,
    # pressed).
    c = Canvas(30, 80, CLEAR)
    for f, (face, mark) in enumerate((((0x4A, 0x82, 0xE0, 255), WHITE), ((0x1E, 0x4A, 0x96, 255), WHITE))):
        y0 = f * 40
        c.round_rect(3, y0 + 9, 27, y0 + 31, face, 3)
        for row in range(7):
            c.rect(8 + row, y0 + 13 + row, 22 - row, y0 + 14 + row, mark)
        c.rect(14, y0 + 20, 16, y0 + 27, mark)
    return c


def _toggle(Canvas):
    # The one-click mode toggle: two 86x20 frames (normal, disabled).
    c = Canvas(86, 40, CLEAR)
    for f, face in enumerate(((0x2F, 0x67, 0xC8, 255), (0x70, 0x70, 0x70, 255))):
        c.round_rect(0, f * 20, 86, f * 20 + 20, (0x1E, 0x4A, 0x96, 255), 3)
        c.round_rect(1, f * 20 + 1, 85, f * 20 + 19, face, 3)
    return c


def _preset(Canvas, dark):
    # A lot-preset button: three 60x14 frames (normal, hovered or pressed, disabled).
    faces = ([(0x3C, 0x3C, 0x3C, 255), (0x5A, 0x5A, 0x5A, 255), (0x28, 0x28, 0x28, 255)] if dark else
             [(0x9A, 0x9A, 0x9A, 255), (0x6E, 0x8E, 0xC8, 255), (0xD0, 0xD0, 0xD0, 255)])
    c = Canvas(60, 42, CLEAR)
    for f, face in enumerate(faces):
        c.round_rect(0, f * 14, 60, f * 14 + 14, face, 2)
    return c


def _price_back(Canvas, up, dark):
    # A price button's background after a move: three 120x38 frames (not hovered, hovered,
    # pressed) on the transparent key colour.
    base = (0x2E, 0x9E, 0x4A) if up else (0xD0, 0x38, 0x38)
    if dark:
        base = tuple(int(v * 0.8) for v in base)
    c = Canvas(120, 114, MAGENTA)
    for f, k in enumerate((1.0, 1.15, 0.8)):
        face = tuple(min(255, int(v * k)) for v in base) + (255,)
        c.round_rect(0, f * 38, 120, f * 38 + 38, face, 4)
    return c


def _spin(Canvas, up):
    # Spin arrows: 24x8, the left half disabled (grey), the right half enabled; white is the key.
    c = Canvas(24, 8, WHITE)
    for half, colour in enumerate(((0x90, 0x90, 0x90, 255), (0x01, 0x41, 0x99, 255))):
        x0 = half * 12
        for row in range(4):
            y = 2 + row if up else 5 - row
            c.rect(x0 + 6 - row - 1, y, x0 + 6 + row + 1, y + 1, colour)
    return c


def _ladder_button(Canvas, dark):
    # A price-ladder button: three 54x20 frames (normal, hovered, pressed) on the key colour.
    faces = ([(0x2A, 0x2A, 0x2A, 255), (0x3E, 0x4A, 0x5E, 255), (0x1E, 0x32, 0x52, 255)] if dark else
             [(0xE6, 0xE6, 0xE6, 255), (0xD2, 0xDE, 0xF2, 255), (0xB4, 0xC8, 0xEA, 255)])
    edge = (0x50, 0x50, 0x50, 255) if dark else (0xB8, 0xB8, 0xB8, 255)
    c = Canvas(54, 60, MAGENTA)
    for f, face in enumerate(faces):
        c.round_rect(1, f * 20 + 1, 53, f * 20 + 19, edge, 3)
        c.round_rect(2, f * 20 + 2, 52, f * 20 + 18, face, 3)
    return c


def resources(Canvas):
    out = []
    # Tick lists: up and down arrows (drawn 7x13), the filter button and its pressed picture.
    out.append(("PNG", 589, _arrow(Canvas, 7, 13, True, _rgb(0x43B431))))
    out.append(("PNG", 590, _arrow(Canvas, 7, 13, False, _rgb(0x3232D7))))
    out.append(("PNG", 5645, _filter_button(Canvas)))
    out.append(("PNG", 5647, _filter_button(Canvas)))
    # Trade strip: the mode toggle, the presets (white 586, black 637), the price-move arrows
    # (white 588 up and 587 down, black 707 up and 708 down).
    out.append(("PNG", 585, _toggle(Canvas)))
    out.append(("PNG", 586, _preset(Canvas, False)))
    out.append(("PNG", 637, _preset(Canvas, True)))
    out.append(("PNG", 588, _arrow(Canvas, 13, 20, True, _rgb(0x43B431))))
    out.append(("PNG", 587, _arrow(Canvas, 13, 20, False, _rgb(0x3232D7))))
    out.append(("PNG", 707, _arrow(Canvas, 13, 20, True, _rgb(0x43B431))))
    out.append(("PNG", 708, _arrow(Canvas, 13, 20, False, _rgb(0x3232D7))))
    # The price buttons' backgrounds after a move: white skin 683 up and 682 down, black 703 and
    # 702; and the spin arrows 690 up and 689 down.
    out.append(("BITMAP", 683, _price_back(Canvas, True, False)))
    out.append(("BITMAP", 682, _price_back(Canvas, False, False)))
    out.append(("BITMAP", 703, _price_back(Canvas, True, True)))
    out.append(("BITMAP", 702, _price_back(Canvas, False, True)))
    out.append(("BITMAP", 690, _spin(Canvas, True)))
    out.append(("BITMAP", 689, _spin(Canvas, False)))
    # The price ladder's level buttons: black skin 442, white skin 580.
    out.append(("BITMAP", 442, _ladder_button(Canvas, True)))
    out.append(("BITMAP", 580, _ladder_button(Canvas, False)))
    return out
