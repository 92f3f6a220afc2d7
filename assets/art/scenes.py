"""Backgrounds and pictures: the town, the square, the class lines, the stills, the share
cards, the loading screen, the how-to pages."""

import random

import cairo

import cats
import things
from paint import (CREAM, GOLD, OUTLINE, RED, WHITE, blit, ellipse, fill_stroke, panel, polygon, rgb, rounded_rect,
                   star, surface, text)


def gradient(ctx, w, h, top, bottom):
    g = cairo.LinearGradient(0, 0, 0, h)
    g.add_color_stop_rgba(0, *rgb(top))
    g.add_color_stop_rgba(1, *rgb(bottom))
    ctx.rectangle(0, 0, w, h)
    ctx.set_source(g)
    ctx.fill()


def hills(ctx, w, y, colour, amplitude, seed):
    rnd = random.Random(seed)
    ctx.move_to(0, y)
    x = 0
    while x < w:
        step = rnd.uniform(120, 220)
        ctx.curve_to(x + step * 0.3, y - amplitude, x + step * 0.7, y - amplitude, x + step, y)
        x += step
    ctx.line_to(w, y + 4000)
    ctx.line_to(0, y + 4000)
    ctx.close_path()
    fill_stroke(ctx, colour, None)


def house(ctx, x, y, w, colour, roof):
    h = w * 0.8
    rounded_rect(ctx, x, y - h, w, h, 8); fill_stroke(ctx, colour, OUTLINE, 3)
    polygon(ctx, [(x - 10, y - h + 4), (x + w / 2, y - h - w * 0.5), (x + w + 10, y - h + 4)])
    fill_stroke(ctx, roof, OUTLINE, 3)
    rounded_rect(ctx, x + w * 0.3, y - h * 0.55, w * 0.4, h * 0.35, 5); fill_stroke(ctx, (255, 240, 180), OUTLINE, 2)


def town(w, h, seed=1):
    s, ctx = surface(w, h)
    gradient(ctx, w, h, (160, 214, 246), (255, 236, 205))
    rnd = random.Random(seed)
    for _ in range(max(3, h // 260)):
        cx, cy = rnd.uniform(0, w), rnd.uniform(40, h - 300)
        for dx, r in ((-30, 26), (0, 36), (32, 28)):
            ellipse(ctx, cx + dx, cy, r * 1.3, r); fill_stroke(ctx, WHITE, None, alpha=0.8)
    hills(ctx, w, h - 220, (170, 214, 140), 60, seed)
    for i in range(4):
        house(ctx, 30 + i * 160 + rnd.uniform(-10, 10), h - 150, 90,
              [(255, 230, 200), (250, 214, 214), (230, 236, 250), (255, 244, 200)][i],
              [(210, 110, 80), (200, 90, 110), (110, 130, 190), (220, 150, 70)][i])
    hills(ctx, w, h - 110, (140, 196, 110), 30, seed + 1)
    return s


def back_img(w=640, h=1711):
    return town(w, h, seed=3)


def loading(w=640, h=1136):
    s, ctx = surface(w, h)
    blit(ctx, town(w, h, seed=5), 0, 0)
    panel(ctx, 70, 250, 500, 220, 40, CREAM, width=6)
    text(ctx, "ねこのまち", w / 2, 340, 78, (237, 60, 25), outline=WHITE, outline_width=8)
    text(ctx, "よみこみちゅう…", w / 2, 420, 30, OUTLINE)
    for i, n in enumerate((1, 2, 3, 5, 12)):
        blit(ctx, cats.sitting(n, 150), 20 + i * 120, 700 + (i % 2) * 40)
    return s


# The square's ground reaches this high from its foot: the cats walk, and the raid boxes
# land, anywhere up to it (the square's layout marks the same strip as "layoutGround").
SQUARE_GROUND = 300


def square(w=640, h=516):
    s, ctx = surface(w, h)
    gradient(ctx, w, h, (190, 230, 250), (250, 240, 214))
    foot = h
    back = foot - SQUARE_GROUND  # the ground's far edge, in the picture's rows
    # Behind the ground: hills, the town's houses and trees, all standing on its far edge, so
    # that a cat at the back walks in front of them, never on them.
    hills(ctx, w, back - 40, (186, 222, 150), 40, 11)
    for i, x in enumerate((10, 150, 400, 530)):
        house(ctx, x, back, 96, [(255, 230, 200), (250, 214, 214), (230, 236, 250), (255, 244, 200)][i],
              [(210, 110, 80), (200, 90, 110), (110, 130, 190), (220, 150, 70)][i])
    for x in (90, 300, 345, 480, 610):
        rounded_rect(ctx, x - 7, back - 70, 14, 76, 6); fill_stroke(ctx, (150, 100, 60), OUTLINE, 3)
        ellipse(ctx, x, back - 80, 38, 34); fill_stroke(ctx, (130, 190, 100), OUTLINE, 3)
    # a low hedge along the far edge
    for i in range(17):
        ellipse(ctx, i * 40 + 10, back - 6, 26, 16); fill_stroke(ctx, (150, 200, 110), OUTLINE, 2)
    # the ground
    ctx.rectangle(0, back, w, foot - back); fill_stroke(ctx, (236, 214, 170), None)
    ctx.move_to(0, back); ctx.line_to(w, back); fill_stroke(ctx, None, OUTLINE, 3)
    rnd = random.Random(12)
    for _ in range(40):
        x, y = rnd.uniform(10, w - 10), rnd.uniform(back + 24, foot - 10)
        ellipse(ctx, x, y, rnd.uniform(6, 14), rnd.uniform(3, 6)); fill_stroke(ctx, (222, 198, 150), None)
    # the door's doorstep: the door stands on it in the middle of the ground
    ellipse(ctx, 320, foot - 44, 110, 20); fill_stroke(ctx, (214, 188, 140), OUTLINE, 3)
    return s


def class_line(w=640, h=220):
    s, ctx = surface(w, h)
    gradient(ctx, w, h, (255, 244, 222), (238, 220, 184))
    ctx.rectangle(0, h - 70, w, 70); fill_stroke(ctx, (222, 200, 160), None)
    rnd = random.Random(21)
    for _ in range(18):
        cats.paw_print(ctx, rnd.uniform(20, w - 20), rnd.uniform(h - 60, h - 10), 7, (206, 182, 140), alpha=0.6)
    ctx.move_to(0, h - 1.5); ctx.line_to(w, h - 1.5); fill_stroke(ctx, None, (200, 170, 130), 3)
    return s


def lock_half(left, w=320, h=220):
    s, ctx = surface(w, h)
    rounded_rect(ctx, -10 if left else 0, 0, w + 10, h, 0)
    fill_stroke(ctx, (150, 130, 120), None)
    for i in range(6):
        x = i * 60 + (10 if left else 40)
        ctx.move_to(x, 0); ctx.line_to(x + 40, h); fill_stroke(ctx, None, (130, 112, 104), 14)
    ctx.move_to(w - 2 if left else 2, 0); ctx.line_to(w - 2 if left else 2, h)
    fill_stroke(ctx, None, OUTLINE, 4)
    return s


STILL_SCENES = {
    1: dict(sky=((255, 226, 190), (255, 246, 226)), cats=(1,), prop="door"),
    2: dict(sky=((190, 228, 250), (250, 246, 214)), cats=(4, 1, 2), prop="sun"),
    3: dict(sky=((60, 60, 120), (200, 110, 110)), cats=(5, 6, 3), prop="lanterns"),
    4: dict(sky=((200, 220, 240), (250, 252, 255)), cats=(4, 8, 9), prop="snow"),
    5: dict(sky=((20, 24, 60), (70, 60, 120)), cats=(3, 11, 7), prop="stars"),
    6: dict(sky=((250, 210, 150), (255, 240, 210)), cats=(10, 12, 9, 8), prop="castle"),
}


def still(n, size=440):
    spec = STILL_SCENES[n]
    s, ctx = surface(size, size)
    rounded_rect(ctx, 0, 0, size, size, 24)
    ctx.clip()
    gradient(ctx, size, size, *spec["sky"])
    rnd = random.Random(100 + n)
    prop = spec["prop"]
    if prop == "sun":
        ellipse(ctx, size * 0.8, size * 0.18, 44, 44); fill_stroke(ctx, GOLD, None)
    if prop == "stars":
        for _ in range(40):
            star(ctx, rnd.uniform(0, size), rnd.uniform(0, size * 0.6), rnd.uniform(3, 7), 1.5); fill_stroke(ctx, (255, 250, 200), None)
    if prop == "lanterns":
        ctx.move_to(0, 60); ctx.curve_to(size * 0.3, 110, size * 0.7, 110, size, 60); fill_stroke(ctx, None, OUTLINE, 2)
        for i in range(6):
            x = 30 + i * 75
            ellipse(ctx, x, 96 - abs(i - 2.5) * 6, 18, 24); fill_stroke(ctx, (250, 120, 80), OUTLINE, 2)
    if prop == "castle":
        for x, hgt in ((90, 150), (220, 210), (350, 150)):
            rounded_rect(ctx, x - 45, size * 0.55 - hgt, 90, hgt, 6); fill_stroke(ctx, (240, 236, 250), OUTLINE, 3)
            polygon(ctx, [(x - 55, size * 0.55 - hgt), (x, size * 0.55 - hgt - 70), (x + 55, size * 0.55 - hgt)])
            fill_stroke(ctx, (120, 130, 200), OUTLINE, 3)
    hills(ctx, size, size * 0.68, (170, 214, 140) if prop not in ("snow",) else (250, 252, 255), 30, n)
    if prop == "door":
        blit(ctx, things.door(1, 140, 170), size * 0.6, size * 0.35)
    catlist = spec["cats"]
    for i, c in enumerate(catlist):
        sz = 200 if len(catlist) == 1 else 170
        x = size / 2 - sz / 2 + (i - (len(catlist) - 1) / 2.0) * 110
        blit(ctx, cats.sitting(c, sz), x, size - sz - 10 - (i % 2) * 12)
    if prop == "snow":
        for _ in range(60):
            ellipse(ctx, rnd.uniform(0, size), rnd.uniform(0, size), 3, 3); fill_stroke(ctx, WHITE, None)
    ctx.reset_clip()
    rounded_rect(ctx, 2, 2, size - 4, size - 4, 24); fill_stroke(ctx, None, OUTLINE, 5)
    return s


def share_card(w, h, class_number=None, still_number=None):
    s, ctx = surface(w, h)
    gradient(ctx, w, h, (255, 226, 200), (255, 246, 230))
    blit(ctx, things.blossoms(w, h, 24, 7, 0.8), 0, 0)
    text(ctx, "ねこのまち", w * 0.3, h * 0.22, h * 0.14, (237, 60, 25), outline=WHITE, outline_width=6)
    if still_number is not None:
        pic = still(still_number, int(h * 0.9))
        blit(ctx, pic, w - h * 0.95, h * 0.05)
    elif class_number is not None:
        blit(ctx, cats.sitting(class_number, int(h * 0.9)), w - h * 0.95, h * 0.05)
    else:
        for i, c in enumerate((1, 2, 3, 5, 10, 12)):
            blit(ctx, cats.sitting(c, int(h * 0.45)), w * 0.42 + (i % 3) * h * 0.4, h * 0.08 + (i // 3) * h * 0.45)
    for i, c in enumerate((1,) if class_number else ()):
        pass
    return s


def howto_page(n, w=480, h=520):
    s, ctx = surface(w, h)
    panel(ctx, 0, 0, w, h, 24, (255, 250, 240), width=4)
    if n == 1:
        blit(ctx, things.door(2, 150, 180), 60, 120)
        blit(ctx, cats.walking(1, 0), 250, 230)
        blit(ctx, cats.walking(2, 1), 330, 170)
        ctx.move_to(120, 90); ctx.line_to(135, 60); fill_stroke(ctx, None, RED, 6)
    elif n == 2:
        blit(ctx, things.treasure_box(), 80, 180, 1.4)
        blit(ctx, things.crow(170), 260, 120)
        for i in range(5):
            star(ctx, 120 + i * 30, 150, 10, 4); fill_stroke(ctx, GOLD, OUTLINE, 1.5)
    else:
        for i, c in enumerate((1, 2, 3)):
            blit(ctx, things.box(i < 2, 110), 40 + i * 140, 160)
            blit(ctx, cats.face_icon(c, 80), 55 + i * 140, 170)
        blit(ctx, things.item(0, 90), 190, 320)
    return s
