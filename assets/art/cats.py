"""The twelve cat classes: coat, markings and an accessory each, so that they differ at a
glance. Two drawings of each: walking (side view, facing left; frames a and b swing the
legs) and sitting (front view, for icons, pictures and share cards)."""

import math

from paint import (OUTLINE, PINK, WHITE, GOLD, RED, NAVY, SKY, ellipse, fill_stroke,
                   heart, mix, polygon, rounded_rect, star, surface)

CLASSES = {
    1: dict(coat=(196, 160, 120), belly=(236, 214, 184), pattern="plain", eyes=(110, 150, 60), accessory="none"),
    2: dict(coat=(255, 250, 240), belly=(255, 255, 255), pattern="calico", eyes=(200, 150, 40), accessory="bell"),
    3: dict(coat=(58, 52, 60), belly=(82, 74, 84), pattern="plain", eyes=(230, 200, 60), accessory="ribbon"),
    4: dict(coat=(252, 252, 250), belly=(255, 255, 255), pattern="plain", eyes=(90, 160, 220), accessory="cushion"),
    5: dict(coat=(236, 160, 82), belly=(250, 220, 170), pattern="tabby", eyes=(120, 170, 60), accessory="bandana"),
    6: dict(coat=(52, 50, 58), belly=(255, 255, 255), pattern="tuxedo", eyes=(160, 200, 80), accessory="bowtie"),
    7: dict(coat=(90, 62, 50), belly=(120, 84, 62), pattern="tortie", eyes=(210, 160, 50), accessory="flower"),
    8: dict(coat=(244, 230, 206), belly=(250, 242, 226), pattern="points", eyes=(70, 140, 230), accessory="jewel"),
    9: dict(coat=(232, 222, 236), belly=(248, 244, 250), pattern="long", eyes=(220, 120, 60), accessory="tiara"),
    10: dict(coat=(255, 255, 252), belly=(255, 255, 255), pattern="lucky", eyes=(60, 60, 60), accessory="koban"),
    11: dict(coat=(80, 84, 104), belly=(110, 114, 134), pattern="plain", eyes=(250, 220, 80), accessory="ninja"),
    12: dict(coat=(246, 204, 96), belly=(255, 236, 180), pattern="tabby", eyes=(80, 150, 90), accessory="crown"),
}

CALICO_ORANGE = (238, 150, 70)
CALICO_BLACK = (60, 52, 56)


def _markings(ctx, spec, shape):
    """Paints the coat pattern clipped to the current shape path."""
    p = spec["pattern"]
    x0, y0, x1, y1 = shape
    w, h = x1 - x0, y1 - y0
    ctx.save()
    ctx.clip()
    if p == "calico":
        ellipse(ctx, x0 + w * 0.25, y0 + h * 0.35, w * 0.22, h * 0.3)
        fill_stroke(ctx, CALICO_ORANGE, None)
        ellipse(ctx, x0 + w * 0.72, y0 + h * 0.55, w * 0.18, h * 0.26)
        fill_stroke(ctx, CALICO_BLACK, None)
    elif p in ("tabby",):
        dark = mix(spec["coat"], (120, 60, 20), 0.45)
        for i in range(5):
            x = x0 + w * (0.18 + i * 0.17)
            ctx.move_to(x, y0 - 2)
            ctx.curve_to(x - w * 0.05, y0 + h * 0.3, x + w * 0.05, y0 + h * 0.45, x, y0 + h * 0.62)
            ctx.set_source_rgba(dark[0] / 255, dark[1] / 255, dark[2] / 255, 1)
            ctx.set_line_width(max(2.0, w * 0.05))
            ctx.stroke()
    elif p == "tortie":
        for i, (fx, fy, fr) in enumerate([(0.2, 0.3, 0.2), (0.55, 0.2, 0.16), (0.8, 0.6, 0.2), (0.4, 0.7, 0.15)]):
            ellipse(ctx, x0 + w * fx, y0 + h * fy, w * fr, h * fr * 1.2)
            fill_stroke(ctx, (214, 120, 60) if i % 2 == 0 else (180, 96, 52), None)
    elif p == "lucky":
        ellipse(ctx, x0 + w * 0.3, y0 + h * 0.3, w * 0.14, h * 0.18)
        fill_stroke(ctx, CALICO_ORANGE, None)
        ellipse(ctx, x0 + w * 0.7, y0 + h * 0.25, w * 0.1, h * 0.14)
        fill_stroke(ctx, CALICO_BLACK, None)
    ctx.restore()


def _ear(ctx, x, y, size, tilt, spec, inner=True):
    a = tilt
    tip = (x + math.sin(a) * size, y - math.cos(a) * size)
    left = (x - math.cos(a) * size * 0.55, y - math.sin(a) * size * 0.55)
    right = (x + math.cos(a) * size * 0.55, y + math.sin(a) * size * 0.55)
    polygon(ctx, [left, tip, right])
    ear_colour = spec["coat"]
    if spec["pattern"] == "points":
        ear_colour = (110, 80, 64)
    fill_stroke(ctx, ear_colour, OUTLINE, 2.5)
    if inner:
        c = (x + math.sin(a) * size * 0.4, y - math.cos(a) * size * 0.4)
        polygon(ctx, [(left[0] * 0.55 + c[0] * 0.45, left[1] * 0.55 + c[1] * 0.45),
                      (tip[0] * 0.75 + c[0] * 0.25, tip[1] * 0.75 + c[1] * 0.25),
                      (right[0] * 0.55 + c[0] * 0.45, right[1] * 0.55 + c[1] * 0.45)])
        fill_stroke(ctx, PINK, None)


def _face(ctx, cx, cy, r, spec, look=0.0):
    """Eyes, nose and mouth on a head of radius r centred at (cx, cy)."""
    ex = r * 0.42
    for side in (-1, 1):
        x = cx + side * ex + look * r * 0.15
        ellipse(ctx, x, cy - r * 0.05, r * 0.16, r * 0.2)
        fill_stroke(ctx, spec["eyes"], OUTLINE, 1.8)
        ellipse(ctx, x + look * r * 0.04, cy - r * 0.03, r * 0.07, r * 0.14)
        fill_stroke(ctx, (30, 24, 30), None)
        ellipse(ctx, x - r * 0.05, cy - r * 0.12, r * 0.045, r * 0.045)
        fill_stroke(ctx, WHITE, None)
    nx = cx + look * r * 0.15
    polygon(ctx, [(nx - r * 0.08, cy + r * 0.2), (nx + r * 0.08, cy + r * 0.2), (nx, cy + r * 0.29)])
    fill_stroke(ctx, PINK, OUTLINE, 1.5)
    ctx.move_to(nx - r * 0.17, cy + r * 0.36)
    ctx.curve_to(nx - r * 0.1, cy + r * 0.44, nx, cy + r * 0.4, nx, cy + r * 0.3)
    ctx.curve_to(nx, cy + r * 0.4, nx + r * 0.1, cy + r * 0.44, nx + r * 0.17, cy + r * 0.36)
    fill_stroke(ctx, None, OUTLINE, 1.8)
    for side in (-1, 1):
        for k in (-1, 1):
            ctx.move_to(nx + side * r * 0.3, cy + r * 0.25 + k * r * 0.05)
            ctx.line_to(nx + side * r * 0.72, cy + r * 0.18 + k * r * 0.12)
    fill_stroke(ctx, None, OUTLINE, 1.0)


def _collar(ctx, cx, cy, r, colour, sag):
    """A band around the neck at (cx, cy) that hangs `sag` (times r) at its middle."""
    ctx.move_to(cx - r * 0.6, cy)
    ctx.curve_to(cx - r * 0.2, cy + r * sag, cx + r * 0.2, cy + r * sag, cx + r * 0.6, cy)
    fill_stroke(ctx, None, colour, r * 0.16)


def _head(ctx, spec, hx, hy, hr, widen, line, ears):
    """The head at (hx, hy): its ears (offset x, offset y, size, tilt), the coat `widen`
    wider than tall with an outline of `line`, and the coat's markings over it."""
    for dx, dy, size, tilt in ears:
        _ear(ctx, hx + dx, hy + dy, size, tilt, spec)
    ellipse(ctx, hx, hy, hr + widen, hr)
    fill_stroke(ctx, spec["coat"], OUTLINE, line)
    ellipse(ctx, hx, hy, hr + widen, hr)
    _markings(ctx, spec, (hx - hr, hy - hr, hx + hr, hy + hr))


def _accessory(ctx, kind, cx, cy, r, front=True):
    """Drawn around a neck at (cx, cy) (or above a head for hats), scaled by r."""
    if kind == "bell":
        _collar(ctx, cx, cy, r, RED, 0.18)
        ellipse(ctx, cx, cy + r * 0.2, r * 0.17, r * 0.17)
        fill_stroke(ctx, GOLD, OUTLINE, 2)
    elif kind == "ribbon":
        polygon(ctx, [(cx, cy), (cx - r * 0.45, cy - r * 0.2), (cx - r * 0.45, cy + r * 0.25)])
        fill_stroke(ctx, RED, OUTLINE, 2)
        polygon(ctx, [(cx, cy), (cx + r * 0.45, cy - r * 0.2), (cx + r * 0.45, cy + r * 0.25)])
        fill_stroke(ctx, RED, OUTLINE, 2)
        ellipse(ctx, cx, cy, r * 0.12, r * 0.12)
        fill_stroke(ctx, (250, 110, 100), OUTLINE, 2)
    elif kind == "cushion":
        _collar(ctx, cx, cy, r, SKY, 0.2)
        star(ctx, cx, cy + r * 0.18, r * 0.18, r * 0.08)
        fill_stroke(ctx, GOLD, OUTLINE, 1.5)
    elif kind == "bandana":
        polygon(ctx, [(cx - r * 0.65, cy - r * 0.05), (cx + r * 0.65, cy - r * 0.05), (cx, cy + r * 0.45)])
        fill_stroke(ctx, (220, 60, 60), OUTLINE, 2)
        for i in range(3):
            ellipse(ctx, cx - r * 0.3 + i * r * 0.3, cy + r * 0.08 + (i % 2) * r * 0.1, r * 0.05, r * 0.05)
            fill_stroke(ctx, WHITE, None)
    elif kind == "bowtie":
        polygon(ctx, [(cx, cy + r * 0.05), (cx - r * 0.4, cy - r * 0.15), (cx - r * 0.4, cy + r * 0.25)])
        fill_stroke(ctx, RED, OUTLINE, 2)
        polygon(ctx, [(cx, cy + r * 0.05), (cx + r * 0.4, cy - r * 0.15), (cx + r * 0.4, cy + r * 0.25)])
        fill_stroke(ctx, RED, OUTLINE, 2)
        ellipse(ctx, cx, cy + r * 0.05, r * 0.1, r * 0.1)
        fill_stroke(ctx, (180, 40, 40), OUTLINE, 1.5)
    elif kind == "flower":
        fx, fy = cx + r * 0.45, cy - r * 2.6
        for i in range(5):
            a = i * 2 * math.pi / 5
            ellipse(ctx, fx + math.cos(a) * r * 0.16, fy + math.sin(a) * r * 0.16, r * 0.13, r * 0.13)
            fill_stroke(ctx, (250, 160, 190), OUTLINE, 1.5)
        ellipse(ctx, fx, fy, r * 0.1, r * 0.1)
        fill_stroke(ctx, GOLD, OUTLINE, 1.5)
    elif kind == "jewel":
        ctx.move_to(cx - r * 0.6, cy)
        ctx.curve_to(cx - r * 0.2, cy + r * 0.18, cx + r * 0.2, cy + r * 0.18, cx + r * 0.6, cy)
        fill_stroke(ctx, None, NAVY, r * 0.12)
        polygon(ctx, [(cx, cy + r * 0.05), (cx + r * 0.15, cy + r * 0.2), (cx, cy + r * 0.38), (cx - r * 0.15, cy + r * 0.2)])
        fill_stroke(ctx, (90, 170, 250), OUTLINE, 1.8)
    elif kind == "tiara":
        tx, ty = cx, cy - r * 2.8
        polygon(ctx, [(tx - r * 0.35, ty + r * 0.12), (tx - r * 0.25, ty - r * 0.1), (tx - r * 0.1, ty + r * 0.02),
                      (tx, ty - r * 0.2), (tx + r * 0.1, ty + r * 0.02), (tx + r * 0.25, ty - r * 0.1),
                      (tx + r * 0.35, ty + r * 0.12)])
        fill_stroke(ctx, (220, 224, 236), OUTLINE, 1.8)
        ellipse(ctx, tx, ty - r * 0.05, r * 0.06, r * 0.06)
        fill_stroke(ctx, (250, 110, 160), None)
    elif kind == "koban":
        ellipse(ctx, cx, cy + r * 0.25, r * 0.28, r * 0.38)
        fill_stroke(ctx, GOLD, OUTLINE, 2)
        ellipse(ctx, cx, cy + r * 0.25, r * 0.16, r * 0.25)
        fill_stroke(ctx, None, (200, 150, 30), 1.5)
        ctx.move_to(cx - r * 0.6, cy)
        ctx.curve_to(cx - r * 0.2, cy + r * 0.16, cx + r * 0.2, cy + r * 0.16, cx + r * 0.6, cy)
        fill_stroke(ctx, None, RED, r * 0.12)
    elif kind == "ninja":
        ctx.move_to(cx - r * 0.6, cy - r * 0.02)
        ctx.curve_to(cx - r * 0.2, cy + r * 0.14, cx + r * 0.2, cy + r * 0.14, cx + r * 0.6, cy - r * 0.02)
        fill_stroke(ctx, None, (50, 54, 80), r * 0.2)
        polygon(ctx, [(cx + r * 0.45, cy), (cx + r * 0.95, cy - r * 0.15), (cx + r * 0.85, cy + r * 0.15)])
        fill_stroke(ctx, (50, 54, 80), OUTLINE, 1.5)
    elif kind == "crown":
        tx, ty = cx, cy - r * 2.85
        polygon(ctx, [(tx - r * 0.42, ty + r * 0.2), (tx - r * 0.46, ty - r * 0.22), (tx - r * 0.2, ty),
                      (tx, ty - r * 0.32), (tx + r * 0.2, ty), (tx + r * 0.46, ty - r * 0.22),
                      (tx + r * 0.42, ty + r * 0.2)])
        fill_stroke(ctx, GOLD, OUTLINE, 2)
        for dx in (-0.22, 0, 0.22):
            ellipse(ctx, tx + dx * r, ty + r * 0.08, r * 0.06, r * 0.06)
            fill_stroke(ctx, (230, 60, 80) if dx == 0 else (70, 150, 230), None)


def _tail(ctx, x, y, spec, length, curl, width):
    ctx.move_to(x, y)
    ctx.curve_to(x + length * 0.5, y - length * 0.1, x + length * 0.8, y - length * curl,
                 x + length * 0.7, y - length * (curl + 0.5))
    fill_stroke(ctx, None, OUTLINE, width + 5)
    ctx.move_to(x, y)
    ctx.curve_to(x + length * 0.5, y - length * 0.1, x + length * 0.8, y - length * curl,
                 x + length * 0.7, y - length * (curl + 0.5))
    tail_colour = spec["coat"] if spec["pattern"] not in ("points", "lucky") else (
        (110, 80, 64) if spec["pattern"] == "points" else spec["coat"])
    if spec["pattern"] == "tuxedo":
        tail_colour = spec["coat"]
    fill_stroke(ctx, None, tail_colour, width)


def walking(n, phase, w=112, h=96):
    """Side view facing left; phase 0 or 1 swings the legs the other way."""
    spec = CLASSES[n]
    s, ctx = surface(w, h)
    k = w / 112.0
    ctx.scale(k, k)
    swing = 9 if phase == 0 else -9
    bob = 0 if phase == 0 else 2
    # tail behind the body
    _tail(ctx, 80, 54 + bob, spec, 30, 0.5 if phase == 0 else 0.35, 8 if spec["pattern"] != "long" else 12)
    # far legs
    leg_colour = spec["coat"] if spec["pattern"] not in ("points",) else (110, 80, 64)
    for x, dx in ((40, -swing), (74, swing)):
        rounded_rect(ctx, x + dx * 0.5 - 6, 60 + bob, 12, 28 - bob, 6)
        fill_stroke(ctx, mix(leg_colour, (0, 0, 0), 0.15), OUTLINE, 2.5)
    # body
    ellipse(ctx, 60, 56 + bob, 31 if spec["pattern"] != "long" else 34, 19 if spec["pattern"] != "long" else 22)
    fill_stroke(ctx, spec["coat"], OUTLINE, 3)
    ellipse(ctx, 60, 56 + bob, 31, 19)
    _markings(ctx, spec, (29, 37, 91, 75))
    if spec["pattern"] == "tuxedo":
        ellipse(ctx, 52, 66 + bob, 18, 9)
        fill_stroke(ctx, WHITE, None)
    ellipse(ctx, 58, 64 + bob, 20, 8)
    fill_stroke(ctx, spec["belly"], None, alpha=0.8)
    # near legs
    for x, dx in ((34, swing), (68, -swing)):
        rounded_rect(ctx, x + dx * 0.5 - 6, 60 + bob, 13, 28 - bob, 6)
        fill_stroke(ctx, leg_colour if spec["pattern"] != "tuxedo" else WHITE, OUTLINE, 2.5)
    # head
    hx, hy, hr = 28, 36 + bob, 21
    _head(ctx, spec, hx, hy, hr, 2, 3, ((-11, -13, 15, -0.35), (10, -15, 15, 0.3)))
    if spec["pattern"] == "points":
        ellipse(ctx, hx - 2, hy + 6, 12, 10)
        fill_stroke(ctx, (120, 88, 70), None)
    if spec["pattern"] == "tuxedo":
        polygon(ctx, [(hx - 4, hy - 8), (hx + 8, hy + 20), (hx - 16, hy + 20)])
        fill_stroke(ctx, WHITE, None)
    if spec["accessory"] == "ninja":
        rounded_rect(ctx, hx - hr - 1, hy - hr + 2, 2 * hr + 4, 16, 7)
        fill_stroke(ctx, (50, 54, 80), OUTLINE, 2)
    _face(ctx, hx - 4, hy + 2, hr * 0.9, spec, look=-1.0)
    if spec["accessory"] not in ("none", "cushion"):
        _accessory(ctx, spec["accessory"], hx + 4, hy + hr - 2, 14)
    return s


def sitting(n, size=240, shade=True):
    """Front view, sitting; the picture of the class dialogs, icons and share cards."""
    spec = CLASSES[n]
    s, ctx = surface(size, size)
    k = size / 240.0
    ctx.scale(k, k)
    if shade:
        ellipse(ctx, 120, 222, 74, 12)
        fill_stroke(ctx, (0, 0, 0), None, alpha=0.15)
    _tail(ctx, 160, 206, spec, 60, 0.9, 15 if spec["pattern"] != "long" else 22)
    # body
    bw = 66 if spec["pattern"] != "long" else 76
    ctx.move_to(120 - bw, 222)
    ctx.curve_to(120 - bw - 6, 150, 120 - 40, 110, 120, 110)
    ctx.curve_to(120 + 40, 110, 120 + bw + 6, 150, 120 + bw, 222)
    ctx.close_path()
    fill_stroke(ctx, spec["coat"], OUTLINE, 4)
    ctx.move_to(120 - bw, 222)
    ctx.curve_to(120 - bw - 6, 150, 120 - 40, 110, 120, 110)
    ctx.curve_to(120 + 40, 110, 120 + bw + 6, 150, 120 + bw, 222)
    ctx.close_path()
    _markings(ctx, spec, (120 - bw, 110, 120 + bw, 222))
    ellipse(ctx, 120, 182, 36, 38)
    fill_stroke(ctx, spec["belly"] if spec["pattern"] != "tuxedo" else WHITE, None, alpha=0.9)
    if spec["accessory"] == "cushion":
        rounded_rect(ctx, 40, 206, 160, 26, 12)
        fill_stroke(ctx, SKY, OUTLINE, 3)
    # paws
    paw = spec["coat"] if spec["pattern"] not in ("points",) else (110, 80, 64)
    if spec["pattern"] == "tuxedo":
        paw = WHITE
    if spec["pattern"] == "lucky":
        # one paw raised to beckon
        ellipse(ctx, 176, 120, 17, 22)
        fill_stroke(ctx, paw, OUTLINE, 3)
        ellipse(ctx, 100, 214, 18, 12)
        fill_stroke(ctx, paw, OUTLINE, 3)
    else:
        for x in (98, 142):
            ellipse(ctx, x, 214, 18, 12)
            fill_stroke(ctx, paw, OUTLINE, 3)
    # head
    hx, hy, hr = 120, 88, 58
    _head(ctx, spec, hx, hy, hr, 6, 4, ((-34, -36, 40, -0.45), (34, -36, 40, 0.45)))
    if spec["pattern"] == "points":
        ellipse(ctx, hx, hy + 16, 32, 26)
        fill_stroke(ctx, (120, 88, 70), None)
    if spec["pattern"] == "tuxedo":
        polygon(ctx, [(hx, hy - 24), (hx + 34, hy + 58), (hx - 34, hy + 58)])
        fill_stroke(ctx, WHITE, None)
    if spec["accessory"] == "ninja":
        rounded_rect(ctx, hx - hr - 6, hy - hr + 4, 2 * hr + 12, 44, 18)
        fill_stroke(ctx, (50, 54, 80), OUTLINE, 3)
    _face(ctx, hx, hy + 6, hr * 0.85, spec)
    for side in (-1, 1):
        ellipse(ctx, hx + side * 36, hy + 30, 10, 6)
        fill_stroke(ctx, PINK, None, alpha=0.6)
    if spec["accessory"] not in ("none", "cushion"):
        _accessory(ctx, spec["accessory"], hx, hy + hr - 4, 40)
    return s


def face_icon(n, size=96):
    """The class icon: the sitting cat cropped to its head and shoulders."""
    pic = sitting(n, 240, shade=False)
    s, ctx = surface(size, size)
    k = size / 150.0
    ctx.scale(k, k)
    ctx.set_source_surface(pic, -45, -12)
    ctx.paint()
    return s


def paw_print(ctx, cx, cy, r, colour, alpha=1.0):
    ellipse(ctx, cx, cy + r * 0.3, r * 0.55, r * 0.45)
    fill_stroke(ctx, colour, None, alpha=alpha)
    for dx, dy in ((-0.55, -0.3), (-0.2, -0.65), (0.2, -0.65), (0.55, -0.3)):
        ellipse(ctx, cx + dx * r, cy + dy * r, r * 0.18, r * 0.22)
        fill_stroke(ctx, colour, None, alpha=alpha)


__all__ = ["CLASSES", "walking", "sitting", "face_icon", "paw_print", "heart"]
