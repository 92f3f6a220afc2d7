"""Items, buttons, panels, doors, boxes, the boss and the other pieces of the screens."""

import math

import cats
from paint import (CREAM, GOLD, GREEN, GREY, NAVY, ORANGE, OUTLINE, PAPER, PINK, RED, SKY, BROWN, WHITE,
                   ellipse, fill_stroke, gloss, heart, mix, panel, polygon, rounded_rect, star, surface, text)


def item(k, size):
    s, ctx = surface(size, size)
    ctx.scale(size / 100.0, size / 100.0)
    if k == 0:  # paw glove
        ellipse(ctx, 50, 56, 32, 34); fill_stroke(ctx, (250, 120, 130), OUTLINE, 3)
        rounded_rect(ctx, 30, 78, 40, 16, 6); fill_stroke(ctx, WHITE, OUTLINE, 3)
        cats.paw_print(ctx, 50, 54, 24, (255, 220, 226))
    elif k == 1:  # foxtail toy
        ctx.move_to(20, 90); ctx.curve_to(40, 60, 50, 40, 62, 30); fill_stroke(ctx, None, BROWN, 5)
        ellipse(ctx, 70, 24, 18, 12); fill_stroke(ctx, (200, 220, 120), OUTLINE, 2.5)
    elif k == 2:  # silver bell
        ctx.move_to(50, 12); ctx.curve_to(80, 14, 84, 60, 88, 72); ctx.line_to(12, 72)
        ctx.curve_to(16, 60, 20, 14, 50, 12); ctx.close_path(); fill_stroke(ctx, (214, 220, 232), OUTLINE, 3)
        ellipse(ctx, 50, 80, 10, 10); fill_stroke(ctx, (170, 176, 190), OUTLINE, 2.5)
        rounded_rect(ctx, 12, 66, 76, 10, 4); fill_stroke(ctx, (240, 242, 248), OUTLINE, 2.5)
    elif k == 3:  # red ribbon
        polygon(ctx, [(50, 50), (12, 26), (14, 74)]); fill_stroke(ctx, RED, OUTLINE, 3)
        polygon(ctx, [(50, 50), (88, 26), (86, 74)]); fill_stroke(ctx, RED, OUTLINE, 3)
        polygon(ctx, [(46, 54), (36, 92), (48, 86)]); fill_stroke(ctx, (200, 50, 40), OUTLINE, 2.5)
        polygon(ctx, [(54, 54), (64, 92), (52, 86)]); fill_stroke(ctx, (200, 50, 40), OUTLINE, 2.5)
        ellipse(ctx, 50, 50, 10, 10); fill_stroke(ctx, (250, 110, 100), OUTLINE, 2.5)
    elif k == 4:  # cushion
        rounded_rect(ctx, 10, 36, 80, 42, 20); fill_stroke(ctx, SKY, OUTLINE, 3)
        star(ctx, 50, 57, 14, 6); fill_stroke(ctx, GOLD, OUTLINE, 2)
    elif k == 5:  # striped bandana
        polygon(ctx, [(10, 28), (90, 28), (50, 86)]); fill_stroke(ctx, (220, 60, 60), OUTLINE, 3)
        for i in range(3):
            ctx.move_to(24 + i * 8, 40 + i * 12); ctx.line_to(76 - i * 8, 40 + i * 12)
            fill_stroke(ctx, None, WHITE, 4)
    elif k == 6:  # bow tie
        polygon(ctx, [(50, 50), (14, 30), (14, 70)]); fill_stroke(ctx, NAVY, OUTLINE, 3)
        polygon(ctx, [(50, 50), (86, 30), (86, 70)]); fill_stroke(ctx, NAVY, OUTLINE, 3)
        ellipse(ctx, 50, 50, 9, 11); fill_stroke(ctx, (90, 110, 170), OUTLINE, 2.5)
    elif k == 7:  # flower wreath
        for i in range(8):
            a = i * math.pi / 4
            ellipse(ctx, 50 + math.cos(a) * 30, 50 + math.sin(a) * 30, 12, 12)
            fill_stroke(ctx, (250, 160, 190) if i % 2 else (255, 230, 120), OUTLINE, 2)
    elif k == 8:  # blue gem
        polygon(ctx, [(30, 30), (70, 30), (88, 48), (50, 90), (12, 48)]); fill_stroke(ctx, (90, 170, 250), OUTLINE, 3)
        polygon(ctx, [(30, 30), (70, 30), (60, 48), (40, 48)]); fill_stroke(ctx, (170, 220, 255), None)
    elif k == 9:  # silver brush
        rounded_rect(ctx, 44, 50, 14, 44, 6); fill_stroke(ctx, BROWN, OUTLINE, 3)
        ellipse(ctx, 51, 34, 26, 22); fill_stroke(ctx, (214, 220, 232), OUTLINE, 3)
        for i in range(5):
            ellipse(ctx, 36 + i * 7.5, 34, 2, 2); fill_stroke(ctx, OUTLINE, None)
    elif k == 10:  # gold koban
        ellipse(ctx, 50, 50, 30, 42); fill_stroke(ctx, GOLD, OUTLINE, 3)
        ellipse(ctx, 50, 50, 20, 31); fill_stroke(ctx, None, (200, 150, 30), 2.5)
    elif k == 11:  # scroll
        rounded_rect(ctx, 16, 30, 68, 40, 8); fill_stroke(ctx, PAPER, OUTLINE, 3)
        for x in (16, 84):
            ellipse(ctx, x, 50, 8, 22); fill_stroke(ctx, RED, OUTLINE, 2.5)
        for i in range(3):
            ctx.move_to(30, 40 + i * 10); ctx.line_to(70, 40 + i * 10); fill_stroke(ctx, None, GREY, 2)
    elif k == 12:  # crown
        polygon(ctx, [(14, 78), (10, 30), (32, 52), (50, 20), (68, 52), (90, 30), (86, 78)])
        fill_stroke(ctx, GOLD, OUTLINE, 3)
        for x in (30, 50, 70):
            ellipse(ctx, x, 66, 6, 6); fill_stroke(ctx, RED if x == 50 else SKY, None)
    return s


def box(on, size=120):
    s, ctx = surface(size, size)
    panel(ctx, 4, 4, size - 8, size - 8, 18, (255, 226, 150) if on else (236, 226, 212), width=4)
    rounded_rect(ctx, 14, 14, size - 28, size - 32, 12)
    fill_stroke(ctx, (255, 246, 214) if on else (250, 246, 238), None)
    if on:
        gloss(ctx, 16, 14, size - 32, 18, 8)
    return s


def symbol(kind, size, colour=WHITE, back=None):
    s, ctx = surface(size, size)
    c = size / 2.0
    r = size * 0.42
    if back is not None:
        ellipse(ctx, c, c, r, r); fill_stroke(ctx, back, OUTLINE, max(2.5, size * 0.05))
    ctx.set_line_width(size * 0.12)
    if kind == "cross":
        d = size * 0.18
        ctx.move_to(c - d, c - d); ctx.line_to(c + d, c + d); ctx.move_to(c + d, c - d); ctx.line_to(c - d, c + d)
        fill_stroke(ctx, None, colour, size * 0.11)
    elif kind == "circle":
        ellipse(ctx, c, c, size * 0.2, size * 0.2); fill_stroke(ctx, None, colour, size * 0.1)
    elif kind == "play":
        polygon(ctx, [(c - size * 0.12, c - size * 0.2), (c + size * 0.2, c), (c - size * 0.12, c + size * 0.2)])
        fill_stroke(ctx, colour, None)
    elif kind in ("next", "prev"):
        sgn = 1 if kind == "next" else -1
        polygon(ctx, [(c - sgn * size * 0.12, c - size * 0.22), (c + sgn * size * 0.18, c),
                      (c - sgn * size * 0.12, c + size * 0.22)])
        fill_stroke(ctx, colour, None)
    elif kind == "question":
        text(ctx, "?", c, c - size * 0.02, size * 0.62, colour, outline=OUTLINE, outline_width=size * 0.06)
    elif kind == "star":
        star(ctx, c, c, size * 0.25, size * 0.11); fill_stroke(ctx, colour, None)
    elif kind == "up":
        polygon(ctx, [(c, c - size * 0.24), (c + size * 0.22, c + size * 0.02), (c + size * 0.08, c + size * 0.02),
                      (c + size * 0.08, c + size * 0.22), (c - size * 0.08, c + size * 0.22),
                      (c - size * 0.08, c + size * 0.02), (c - size * 0.22, c + size * 0.02)])
        fill_stroke(ctx, colour, None)
    elif kind == "heart":
        heart(ctx, c, c, size * 0.2); fill_stroke(ctx, colour, None)
    elif kind == "share":
        for (x, y) in ((c + size * 0.14, c - size * 0.16), (c + size * 0.14, c + size * 0.16), (c - size * 0.16, c)):
            ellipse(ctx, x, y, size * 0.08, size * 0.08); fill_stroke(ctx, colour, None)
        ctx.move_to(c + size * 0.14, c - size * 0.16); ctx.line_to(c - size * 0.16, c)
        ctx.line_to(c + size * 0.14, c + size * 0.16); fill_stroke(ctx, None, colour, size * 0.05)
    elif kind == "bubble":
        ellipse(ctx, c, c - size * 0.03, size * 0.24, size * 0.19); fill_stroke(ctx, colour, None)
        polygon(ctx, [(c - size * 0.1, c + size * 0.1), (c - size * 0.16, c + size * 0.24), (c + size * 0.04, c + size * 0.12)])
        fill_stroke(ctx, colour, None)
    elif kind == "bird":
        ellipse(ctx, c, c + size * 0.02, size * 0.2, size * 0.15); fill_stroke(ctx, colour, None)
        ellipse(ctx, c + size * 0.14, c - size * 0.1, size * 0.09, size * 0.09); fill_stroke(ctx, colour, None)
        polygon(ctx, [(c - size * 0.05, c), (c - size * 0.28, c - size * 0.2), (c - size * 0.1, c + size * 0.1)])
        fill_stroke(ctx, colour, None)
    elif kind == "friends":
        for dx in (-0.11, 0.11):
            ellipse(ctx, c + dx * size, c - size * 0.08, size * 0.08, size * 0.08); fill_stroke(ctx, colour, None)
            ellipse(ctx, c + dx * size, c + size * 0.14, size * 0.12, size * 0.1); fill_stroke(ctx, colour, None)
    elif kind == "refresh":
        ctx.arc(c, c, size * 0.18, 0.4, 2 * math.pi - 0.4); fill_stroke(ctx, None, colour, size * 0.08)
        polygon(ctx, [(c + size * 0.24, c - size * 0.12), (c + size * 0.1, c - size * 0.1), (c + size * 0.2, c + size * 0.02)])
        fill_stroke(ctx, colour, None)
    elif kind == "trophy":
        ctx.move_to(c - size * 0.18, c - size * 0.2); ctx.line_to(c + size * 0.18, c - size * 0.2)
        ctx.curve_to(c + size * 0.18, c + size * 0.05, c + size * 0.05, c + size * 0.1, c, c + size * 0.1)
        ctx.curve_to(c - size * 0.05, c + size * 0.1, c - size * 0.18, c + size * 0.05, c - size * 0.18, c - size * 0.2)
        fill_stroke(ctx, colour, None)
        rounded_rect(ctx, c - size * 0.12, c + size * 0.14, size * 0.24, size * 0.08, 2); fill_stroke(ctx, colour, None)
    elif kind == "replay":
        # A play mark inside an arrow that comes round to its start: played again.
        r = size * 0.3
        ctx.arc(c, c, r, -math.pi * 0.3, math.pi * 1.42)
        fill_stroke(ctx, None, colour, size * 0.075)
        polygon(ctx, [(c + size * 0.11, c - r), (c - size * 0.03, c - r - size * 0.11),
                      (c - size * 0.03, c - r + size * 0.11)])
        fill_stroke(ctx, colour, None)
        polygon(ctx, [(c - size * 0.07, c - size * 0.12), (c + size * 0.13, c), (c - size * 0.07, c + size * 0.12)])
        fill_stroke(ctx, colour, None)
    elif kind == "film":
        rounded_rect(ctx, c - size * 0.24, c - size * 0.16, size * 0.34, size * 0.32, 4); fill_stroke(ctx, colour, None)
        polygon(ctx, [(c + size * 0.12, c - size * 0.02), (c + size * 0.26, c - size * 0.14), (c + size * 0.26, c + size * 0.14),
                      (c + size * 0.12, c + size * 0.02)]); fill_stroke(ctx, colour, None)
    return s


def button(w, h, colour, icon, icon_colour=WHITE, labelled=False):
    """A button; a labelled one keeps its picture in a square at its left end, the label
    taking the rest."""
    s, ctx = surface(w, h)
    panel(ctx, 2, 2, w - 4, h - 4, min(h / 2.0 - 2, 28), colour, width=4)
    gloss(ctx, 14, 10, w - 28, h * 0.22, h * 0.1)
    if icon:
        side = h * (0.7 if labelled else 0.9)
        sym = symbol(icon, int(side), icon_colour)
        left = (h - side) / 2.0 + 4 if labelled else (w - side) / 2.0
        ctx.set_source_surface(sym, left, (h - side) / 2.0 if labelled else h * 0.02)
        ctx.paint()
    return s


def round_button(size, colour, icon, icon_colour=WHITE):
    s, ctx = surface(size, size)
    ellipse(ctx, size / 2, size / 2 + 2, size / 2 - 3, size / 2 - 4)
    fill_stroke(ctx, (0, 0, 0), None, alpha=0.18)
    sym = symbol(icon, size - 6, icon_colour, back=colour)
    ctx.set_source_surface(sym, 3, 1)
    ctx.paint()
    return s


def padlock(w, h, colour=GOLD):
    s, ctx = surface(w, h)
    ctx.arc(w / 2, h * 0.42, w * 0.26, math.pi, 2 * math.pi)
    fill_stroke(ctx, None, OUTLINE, w * 0.16)
    ctx.arc(w / 2, h * 0.42, w * 0.26, math.pi, 2 * math.pi)
    fill_stroke(ctx, None, GREY, w * 0.1)
    panel(ctx, w * 0.12, h * 0.38, w * 0.76, h * 0.56, w * 0.12, colour, width=3)
    ellipse(ctx, w / 2, h * 0.62, w * 0.07, w * 0.07); fill_stroke(ctx, OUTLINE, None)
    rounded_rect(ctx, w / 2 - w * 0.03, h * 0.63, w * 0.06, h * 0.14, 2); fill_stroke(ctx, OUTLINE, None)
    return s


def badge(size, colour, mark):
    s, ctx = surface(size, size)
    ellipse(ctx, size / 2, size / 2, size / 2 - 2, size / 2 - 2); fill_stroke(ctx, colour, WHITE, 3)
    if mark == "!":
        text(ctx, "!", size / 2, size / 2 - 1, size * 0.7, WHITE)
    elif mark == "check":
        ctx.move_to(size * 0.28, size * 0.52); ctx.line_to(size * 0.44, size * 0.68); ctx.line_to(size * 0.74, size * 0.34)
        fill_stroke(ctx, None, WHITE, size * 0.12)
    elif mark == "sword":
        ctx.move_to(size * 0.3, size * 0.7); ctx.line_to(size * 0.72, size * 0.28)
        fill_stroke(ctx, None, WHITE, size * 0.1)
        ctx.move_to(size * 0.3, size * 0.52); ctx.line_to(size * 0.48, size * 0.7)
        fill_stroke(ctx, None, WHITE, size * 0.1)
    return s


def blossoms(w, h, count, seed, alpha=1.0):
    """Scattered cherry blossoms, placed by a fixed seed."""
    import random
    rnd = random.Random(seed)
    s, ctx = surface(w, h)
    for _ in range(count):
        x, y = rnd.uniform(10, w - 10), rnd.uniform(10, h - 10)
        r = rnd.uniform(6, 16)
        a0 = rnd.uniform(0, math.pi)
        for i in range(5):
            a = a0 + i * 2 * math.pi / 5
            ellipse(ctx, x + math.cos(a) * r * 0.6, y + math.sin(a) * r * 0.6, r * 0.45, r * 0.45)
            fill_stroke(ctx, mix(PINK, WHITE, rnd.uniform(0.2, 0.6)), None, alpha=alpha)
        ellipse(ctx, x, y, r * 0.2, r * 0.2); fill_stroke(ctx, (240, 120, 140), None, alpha=alpha)
    return s


def door(level, w=180, h=220):
    """The door of the square, one look per production level (1 to 8)."""
    s, ctx = surface(w, h)
    looks = {1: (200, 160, 110), 2: (170, 110, 64), 3: (184, 88, 70), 4: (120, 150, 190),
             5: (250, 190, 120), 6: (200, 150, 230), 7: (150, 160, 180), 8: (70, 60, 130)}
    base = looks[level]
    ctx.move_to(w * 0.12, h - 6); ctx.line_to(w * 0.12, h * 0.38)
    ctx.arc(w / 2, h * 0.38, w * 0.38, math.pi, 2 * math.pi)
    ctx.line_to(w * 0.88, h - 6); ctx.close_path()
    fill_stroke(ctx, mix(base, OUTLINE, 0.3), OUTLINE, 5)
    ctx.move_to(w * 0.2, h - 8); ctx.line_to(w * 0.2, h * 0.4)
    ctx.arc(w / 2, h * 0.4, w * 0.3, math.pi, 2 * math.pi)
    ctx.line_to(w * 0.8, h - 8); ctx.close_path()
    fill_stroke(ctx, base, OUTLINE, 3)
    if level == 3:
        for row in range(6):
            y = h * 0.45 + row * 18
            ctx.move_to(w * 0.2, y); ctx.line_to(w * 0.8, y); fill_stroke(ctx, None, mix(base, OUTLINE, 0.4), 2)
    if level in (2, 5):
        for x in (0.35, 0.5, 0.65):
            ctx.move_to(w * x, h * 0.2); ctx.line_to(w * x, h - 10); fill_stroke(ctx, None, mix(base, OUTLINE, 0.35), 2)
    if level >= 4:
        ellipse(ctx, w / 2, h * 0.36, w * 0.14, w * 0.14); fill_stroke(ctx, (200, 230, 250), OUTLINE, 3)
    if level == 5:
        cats.paw_print(ctx, w / 2, h * 0.68, 20, mix(base, OUTLINE, 0.4))
    if level == 6:
        for i, c in enumerate([RED, ORANGE, GOLD, GREEN, SKY]):
            ctx.arc(w / 2, h * 0.4, w * 0.28 - i * 5, math.pi, 2 * math.pi); fill_stroke(ctx, None, c, 4)
    if level == 7:
        for x in (0.3, 0.7):
            polygon(ctx, [(w * x - 14, h * 0.2), (w * x, h * 0.05), (w * x + 14, h * 0.2)]); fill_stroke(ctx, RED, OUTLINE, 2)
    if level == 8:
        import random
        rnd = random.Random(8)
        for _ in range(7):
            star(ctx, rnd.uniform(w * 0.28, w * 0.72), rnd.uniform(h * 0.3, h * 0.85), 7, 3); fill_stroke(ctx, GOLD, None)
    ellipse(ctx, w * 0.7, h * 0.64, 7, 7); fill_stroke(ctx, GOLD, OUTLINE, 2)
    return s


def treasure_box(w=110, h=90):
    s, ctx = surface(w, h)
    panel(ctx, 4, 8, w - 8, h - 10, 10, (190, 120, 60), width=4)
    rounded_rect(ctx, 4, h * 0.42, w - 8, 12, 3); fill_stroke(ctx, GOLD, OUTLINE, 2.5)
    rounded_rect(ctx, w / 2 - 10, h * 0.36, 20, 26, 4); fill_stroke(ctx, GOLD, OUTLINE, 2.5)
    return s


def treasure_lid(w=110, h=50):
    s, ctx = surface(w, h)
    ctx.move_to(4, h - 4); ctx.curve_to(4, 6, w - 4, 6, w - 4, h - 4); ctx.close_path()
    fill_stroke(ctx, (210, 140, 70), OUTLINE, 4)
    ctx.move_to(w / 2 - 9, 9); ctx.line_to(w / 2 - 9, h - 4); ctx.line_to(w / 2 + 9, h - 4); ctx.line_to(w / 2 + 9, 9)
    fill_stroke(ctx, GOLD, OUTLINE, 2.5)
    return s


def crow(size, king=False):
    """The raiders: a round crow; the boss wears a crown."""
    s, ctx = surface(size, size)
    k = size / 260.0
    ctx.scale(k, k)
    ellipse(ctx, 130, 250, 90, 10); fill_stroke(ctx, (0, 0, 0), None, alpha=0.15)
    polygon(ctx, [(40, 150), (0, 120), (30, 190)]); fill_stroke(ctx, (50, 50, 70), OUTLINE, 4)
    ellipse(ctx, 130, 160, 90, 84); fill_stroke(ctx, (56, 56, 78), OUTLINE, 5)
    ellipse(ctx, 130, 180, 56, 52); fill_stroke(ctx, (86, 86, 110), None)
    polygon(ctx, [(190, 140), (250, 160), (190, 178)]); fill_stroke(ctx, GOLD, OUTLINE, 4)
    for x in (150, 190):
        ellipse(ctx, x - 10, 118, 16, 18); fill_stroke(ctx, WHITE, OUTLINE, 3)
        ellipse(ctx, x - 6, 120, 7, 9); fill_stroke(ctx, (30, 20, 30), None)
    ctx.move_to(124, 96); ctx.line_to(158, 108); fill_stroke(ctx, None, OUTLINE, 6)
    ctx.move_to(200, 96); ctx.line_to(172, 108); fill_stroke(ctx, None, OUTLINE, 6)
    for x in (100, 150):
        ctx.move_to(x, 238); ctx.line_to(x, 252); fill_stroke(ctx, None, GOLD, 8)
    if king:
        polygon(ctx, [(92, 70), (86, 20), (112, 46), (140, 8), (162, 46), (188, 20), (182, 70)])
        fill_stroke(ctx, GOLD, OUTLINE, 4)
        ellipse(ctx, 140, 56, 9, 9); fill_stroke(ctx, RED, None)
        rounded_rect(ctx, 60, 200, 140, 20, 8); fill_stroke(ctx, RED, OUTLINE, 3)
    return s


def gauge(w, h, frame):
    s, ctx = surface(w, h)
    if frame:
        panel(ctx, 0, 0, w, h, h / 2, (70, 60, 60), width=3, shade=False)
    else:
        rounded_rect(ctx, 0, 0, w, h, h / 2); fill_stroke(ctx, (240, 80, 70), None)
        rounded_rect(ctx, 2, 2, w - 4, h * 0.35, h * 0.2); fill_stroke(ctx, WHITE, None, alpha=0.4)
    return s


def card(w, h, fill=CREAM, line=OUTLINE, radius=24):
    s, ctx = surface(w, h)
    panel(ctx, 0, 0, w, h, radius, fill, line, width=5)
    return s


def strip(w, h, colour):
    s, ctx = surface(w, h)
    rounded_rect(ctx, 8, 4, w - 16, h - 8, (h - 8) / 2.0); fill_stroke(ctx, colour, OUTLINE, 3)
    for x in (30, w - 30):
        cats.paw_print(ctx, x, h / 2, h * 0.22, WHITE, alpha=0.7)
    return s


def name_plate(name, w=360, h=70):
    s, ctx = surface(w, h)
    panel(ctx, 0, 0, w, h, h / 2 - 4, (255, 236, 214), width=4)
    text(ctx, name, w / 2, h / 2 - 4, h * 0.44, (237, 60, 25))
    return s
