"""The pictures of the three armatures, in the art style of the game."""

import math

import cairo

import things
from paint import GOLD, OUTLINE, RED, WHITE, ellipse, fill_stroke, polygon, rgb, star, surface


def arrow():
    s, ctx = surface(76, 96)
    polygon(ctx, [(38, 4), (72, 44), (52, 44), (52, 90), (24, 90), (24, 44), (4, 44)])
    fill_stroke(ctx, RED, WHITE, 5)
    polygon(ctx, [(38, 4), (72, 44), (52, 44), (52, 90), (24, 90), (24, 44), (4, 44)])
    fill_stroke(ctx, None, OUTLINE, 2)
    return s


def sparkle():
    s, ctx = surface(90, 90)
    star(ctx, 45, 45, 42, 9, points=4)
    fill_stroke(ctx, (255, 250, 200), GOLD, 2.5)
    ellipse(ctx, 45, 45, 8, 8)
    fill_stroke(ctx, WHITE, None)
    return s


def band():
    s, ctx = surface(640, 260)
    g = cairo.LinearGradient(0, 0, 0, 260)
    g.add_color_stop_rgba(0, *rgb((120, 20, 40)))
    g.add_color_stop_rgba(0.5, *rgb((220, 60, 50)))
    g.add_color_stop_rgba(1, *rgb((120, 20, 40)))
    ctx.rectangle(0, 10, 640, 240)
    ctx.set_source(g)
    ctx.fill()
    for y in (10, 250):
        ctx.move_to(0, y); ctx.line_to(640, y); fill_stroke(ctx, None, GOLD, 8)
    for i in range(12):
        x = i * 60
        polygon(ctx, [(x, 40), (x + 40, 40), (x + 10, 220), (x - 30, 220)])
        fill_stroke(ctx, WHITE, None, alpha=0.08)
    return s


def boss():
    return things.crow(300, True)


def spark():
    s, ctx = surface(400, 400)
    for i in range(16):
        a = i * math.pi / 8
        polygon(ctx, [(200, 200), (200 + math.cos(a - 0.06) * 190, 200 + math.sin(a - 0.06) * 190),
                      (200 + math.cos(a + 0.06) * 190, 200 + math.sin(a + 0.06) * 190)])
        fill_stroke(ctx, (255, 240, 160), None, alpha=0.7)
    return s
