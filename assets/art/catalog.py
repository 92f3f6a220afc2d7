"""Every picture of the bundle: the frames of each sprite sheet (by the names the game
looks up) and the plain image files. Each entry is (name, function that draws it)."""

import json
import os

import cats
import scenes
import things
from paint import (CREAM, GOLD, GREEN, NAVY, ORANGE, OUTLINE, RED, SKY, WHITE, blit, fill_stroke, greyed, panel,
                   silhouette, surface)

HERE = os.path.dirname(os.path.abspath(__file__))


def _class_names():
    with open(os.path.join(HERE, "..", "tables", "settings.json"), encoding="utf-8") as source:
        tables = json.load(source)
    return {n: tables["classes"][str(n)]["name"] for n in range(1, 13)}


# Frames placed by their bottom-left corner at the middle of a panel (the home screen's class
# dialog shows an unreleased class that way, with nothing beside it): drawn shifted left by
# half their width, so the picture stands centred.
LEFT_ANCHORED = {"%02d_off.png" % n for n in range(1, 13)}


def _picture(fn, *args):
    return lambda: fn(*args)


def _scaled(draw, w, h):
    def make():
        s, ctx = surface(w, h)
        pic = draw()
        ctx.scale(w / pic.get_width(), h / pic.get_height())
        ctx.set_source_surface(pic, 0, 0)
        ctx.paint()
        return s
    return make


def _sakura(w, h, seed):
    def make():
        s, ctx = surface(w, h)
        from paint import ellipse
        ellipse(ctx, w / 2, h / 2, w / 2 - 4, h / 2 - 4)
        fill_stroke(ctx, (255, 226, 232), None, alpha=0.9)
        blit(ctx, things.blossoms(w, h, 26, seed), 0, 0)
        return s
    return make


def _header():
    s, ctx = surface(640, 140)
    panel(ctx, -20, -20, 680, 160, 36, (255, 214, 150), width=5)
    panel(ctx, 150, 22, 340, 100, 30, (120, 84, 64), width=4, shade=False)
    import cats as c
    c.paw_print(ctx, 70, 70, 28, (255, 240, 210))
    c.paw_print(ctx, 570, 70, 28, (255, 240, 210))
    return s


def _footer():
    s, ctx = surface(640, 150)
    panel(ctx, -20, 0, 680, 170, 36, (255, 214, 150), width=5, shade=False)
    return s


def _tab(on):
    """A tab's button: the panel alone. Its picture and its word are the layout's, each in
    its own part of the panel (the picture above, the word in the band along the foot)."""
    def make():
        s, ctx = surface(150, 130)
        panel(ctx, 4, 4, 142, 122, 26, (255, 246, 226) if not on else (250, 190, 120), width=4)
        return s
    return make


def _fitted(pic, size, margin=3):
    """The picture's drawn part scaled to fit a square of `size`, whole and centred, clear
    of the square's edges by `margin`."""
    import numpy
    w, h = pic.get_width(), pic.get_height()
    alpha = numpy.frombuffer(pic.get_data(), numpy.uint8).reshape(h, pic.get_stride() // 4, 4)[:, :w, 3]
    ys, xs = numpy.nonzero(alpha > 0)
    left, top, right, bottom = xs.min(), ys.min(), xs.max() + 1, ys.max() + 1
    k = (size - 2 * margin) / float(max(right - left, bottom - top))
    s, ctx = surface(size, size)
    ctx.translate((size - (right - left) * k) / 2.0, (size - (bottom - top) * k) / 2.0)
    ctx.scale(k, k)
    ctx.set_source_surface(pic, -left, -top)
    ctx.paint()
    return s


def _tab_icon(kind, size=64):
    def make():
        if kind == "home":
            s, ctx = surface(100, 100)
            from paint import polygon, rounded_rect
            polygon(ctx, [(6, 48), (50, 8), (94, 48)]); fill_stroke(ctx, RED, OUTLINE, 4)
            rounded_rect(ctx, 20, 42, 60, 50, 6); fill_stroke(ctx, CREAM, OUTLINE, 4)
            rounded_rect(ctx, 40, 60, 20, 32, 4); fill_stroke(ctx, (200, 150, 100), OUTLINE, 3)
            pic = s
        elif kind == "class":
            pic = cats.sitting(2, 240, shade=False)  # the whole cat, head to paws
        elif kind == "shop":
            pic = things.item(0, 100)
        else:
            import math
            from paint import rounded_rect, star
            pic, ctx = surface(100, 100)
            for x, start in ((24, 0.5), (76, -0.5)):  # the handles
                ctx.arc(x, 32, 13, start * math.pi, (start + 1) * math.pi)
                fill_stroke(ctx, None, OUTLINE, 9)
                ctx.arc(x, 32, 13, start * math.pi, (start + 1) * math.pi)
                fill_stroke(ctx, None, GOLD, 4)
            rounded_rect(ctx, 43, 58, 14, 22, 3); fill_stroke(ctx, GOLD, OUTLINE, 3)
            ctx.move_to(22, 12); ctx.line_to(78, 12); ctx.curve_to(78, 50, 64, 62, 50, 62)
            ctx.curve_to(36, 62, 22, 50, 22, 12); ctx.close_path(); fill_stroke(ctx, GOLD, OUTLINE, 4)
            rounded_rect(ctx, 28, 78, 44, 14, 4); fill_stroke(ctx, GOLD, OUTLINE, 4)
            star(ctx, 50, 34, 12, 5); fill_stroke(ctx, WHITE, None)
        return _fitted(pic, size)
    return make


def _catbox(n):
    def make():
        s, ctx = surface(100, 100)
        blit(ctx, cats.face_icon(n, 96), 2, 2)
        return s
    return make


def _glove_button():
    # The glove on the left; the right part is left free for the button's word.
    s = things.button(240, 86, (250, 150, 160), None)
    from paint import blit as paste
    import cairo
    ctx = cairo.Context(s)
    paste(ctx, things.item(0, 70), 8, 6)
    return s


# Buttons the game turns off while they show (the tabs during the tutorial, the share
# button during the share boost, the reward-video offer with no video): each has a greyed
# picture beside its own, named "<name>_disabled.png", which the layouts give as the
# button's disabled picture.
DISABLED_LOOKS = {"tab.png", "tab_icon_home.png", "tab_icon_class.png", "tab_icon_shop.png",
                  "tab_icon_record.png", "btn_share.png", "koukoku_button.png"}


def disabled_name(frame):
    return frame[:-len(".png")] + "_disabled.png"


def sheets():
    out = _sheets()
    for frames in out.values():
        frames += [(disabled_name(name), (lambda draw=draw: greyed(draw()))) for name, draw in list(frames)
                   if name in DISABLED_LOOKS]
    return out


def _sheets():
    names = _class_names()
    out = {}
    out["studio/classes/class_dialog"] = (
        [("%02d_on.png" % n, _picture(cats.sitting, n, 240)) for n in range(1, 13)]
        + [("%02d_off.png" % n, (lambda n=n: silhouette(cats.sitting(n, 240, shade=False)))) for n in range(1, 13)]
        + [("dialog_name%02d.png" % n, _picture(things.name_plate, names[n])) for n in range(1, 13)]
        + [("dialog_name_not.png", _picture(things.name_plate, "？？？")),
           ("dialog_sakura.png", _sakura(420, 320, 31))])
    out["studio/classes/class_icon"] = [("%02d_on_icon.png" % n, _catbox(n)) for n in range(1, 13)]
    out["studio/classes/classes"] = (
        [("%02dchara_a.png" % n, _picture(cats.walking, n, 0)) for n in range(1, 13)]
        + [("%02dchara_b.png" % n, _picture(cats.walking, n, 1)) for n in range(1, 13)])
    out["studio/item/item_dialog"] = [("%02d_item_on.png" % k, _picture(things.item, k, 200)) for k in range(1, 13)]
    out["studio/item/item_icon"] = (
        [("%02ditem.png" % k, _picture(things.item, k, 90)) for k in range(1, 13)]
        + [("item_%02d.png" % k, _picture(things.item, k, 56)) for k in range(0, 13)]
        + [("tousou.png", _picture(things.item, 0, 150))])
    out["studio/common/common"] = [
        ("box_on.png", _picture(things.box, True)), ("box_off.png", _picture(things.box, False)),
        ("hatena.png", _picture(things.symbol, "question", 70, WHITE)),
        ("lock.png", _picture(things.padlock, 60, 76)),
        ("batch.png", _picture(things.badge, 40, RED, "!")),
        ("ok_batch.png", _picture(things.badge, 40, GREEN, "check")),
        ("attack_batch.png", _picture(things.badge, 40, NAVY, "sword")),
        ("sakura.png", _sakura(420, 300, 17)),
        ("lifegauge.png", _picture(things.gauge, 112, 14, False)),
        ("lifegauge_waku.png", _picture(things.gauge, 124, 24, True)),
        ("back_sakura.png", _picture(things.blossoms, 640, 240, 40, 9)),
        ("btn_lvup.png", _picture(things.button, 110, 66, ORANGE, "up")),
        ("btn_help.png", _picture(things.round_button, 80, SKY, "question")),
        ("strip_pink.png", _picture(things.strip, 600, 56, (250, 170, 170))),
        ("strip_blue.png", _picture(things.strip, 600, 56, (140, 190, 236))),
        ("card.png", _picture(things.card, 96, 96)),
        ("btn_newgame.png", _picture(things.button, 260, 86, ORANGE, "refresh", WHITE, True)),
        ("btn_ranking.png", _picture(things.button, 260, 86, GOLD, "trophy", WHITE, True)),
        # The story buttons play their story again.
        ("btn_prologue.png", _picture(things.button, 260, 86, SKY, "replay", WHITE, True)),
        ("btn_ending.png", _picture(things.button, 260, 86, (250, 150, 160), "replay", WHITE, True)),
        ("btn_glove.png", _glove_button),
    ]
    out["studio/common/dialog"] = [
        ("dialog_panel.png", _picture(things.card, 560, 700, CREAM, OUTLINE, 40)),
        ("dialog_label.png", _picture(things.card, 380, 76, (255, 236, 214), OUTLINE, 34)),
        ("btn_yes.png", _picture(things.button, 210, 88, GREEN, "circle", WHITE, True)),
        ("btn_no.png", _picture(things.button, 210, 88, (230, 110, 100), "cross", WHITE, True)),
        ("btn_close.png", _picture(things.round_button, 76, (230, 110, 100), "cross")),
        ("btn_line.png", _picture(things.round_button, 100, (80, 190, 90), "bubble")),
        ("btn_twitter.png", _picture(things.round_button, 100, (90, 170, 236), "bird")),
        ("btn_facebook.png", _picture(things.round_button, 100, (70, 100, 180), "friends")),
        ("btn_review.png", _picture(things.button, 300, 90, GOLD, "star", WHITE, True)),
    ]
    out["studio/common/head_foot"] = [
        ("header_bg.png", _header), ("footer_bg.png", _footer),
        ("tab.png", _tab(False)), ("tab_on.png", _tab(True)),
    ] + [("tab_icon_%s.png" % kind, _tab_icon(kind)) for kind in ("home", "class", "shop", "record")] + [
        ("btn_share.png", _picture(things.button, 200, 80, (250, 150, 160), "share")),
        ("btn_star.png", _picture(things.button, 200, 80, GOLD, "star")),
    ]
    out["studio/common/howto"] = (
        [("howto_%02d.png" % n, _picture(scenes.howto_page, n)) for n in (1, 2, 3)]
        + [("howto_next.png", _picture(things.round_button, 84, ORANGE, "next")),
           ("howto_prev.png", _picture(things.round_button, 84, ORANGE, "prev"))])
    out["studio/common/reward_dialog"] = [
        ("koukoku_button.png", _picture(things.button, 560, 110, (250, 160, 90), "film")),
        ("btn_play.png", _picture(things.button, 260, 90, GREEN, "play", WHITE, True)),
        ("movie_tv.png", _picture(things.symbol, "film", 200, ORANGE)),
    ]
    out["studio/stage/stage"] = (
        [("square_bg.png", _picture(scenes.square)), ("class_line_bg.png", _picture(scenes.class_line)),
         ("status_bar.png", _picture(things.card, 600, 44, (255, 250, 240), OUTLINE, 20)),
         ("lock_left.png", _picture(scenes.lock_half, True)), ("lock_right.png", _picture(scenes.lock_half, False)),
         ("lock_big.png", _picture(things.padlock, 96, 120, (200, 200, 210))),
         ("hako.png", _picture(things.treasure_box)), ("hako_huta.png", _picture(things.treasure_lid)),
         # The boss stands mid-square with its life gauge on its head: small enough for the
         # gauge to show below the header when the square is at the top.
         ("boss.png", _picture(things.crow, 144, True))]
        + [("mein_upitem%02d.png" % k, _picture(things.door, k)) for k in (1, 2, 3, 4)]
        + [("mein_upitem%02d_a.png" % k, _picture(things.door, k + 4)) for k in (1, 2, 3, 4)])
    out["studio/stage/shop"] = [("back_img.jpg", _picture(scenes.back_img))]
    out["studio/stage/record"] = (
        [("%02dupitem.png" % k, _scaled(_picture(things.door, k), 74, 90)) for k in (1, 2, 3, 4)]
        + [("%02dupitem_a.png" % k, _scaled(_picture(things.door, k + 4), 74, 90)) for k in (1, 2, 3, 4)]
        + [("upitem%02d_on.png" % k, _picture(things.door, k)) for k in (1, 2, 3, 4)]
        + [("upitem%02d_a_on.png" % k, _picture(things.door, k + 4)) for k in (1, 2, 3, 4)]
        + [("img%02d_on.png" % n, _scaled(_picture(scenes.still, n, 440), 90, 90)) for n in range(1, 7)]
        + [("img_%02d.png" % n, _picture(scenes.still, n, 440)) for n in range(1, 7)]
        + [("img_%02d_off.png" % n, (lambda n=n: silhouette(scenes.still(n, 440), (60, 50, 70)))) for n in range(1, 7)])
    return out


def images():
    """Plain image files (path, function); JPEG when the name says so."""
    out = [("studio/jpg/loading.jpg", _picture(scenes.loading)),
           ("studio/white.png", lambda: _white(8, 8)),
           ("share/650x317.jpg", _picture(scenes.share_card, 650, 317))]
    out += [("share/sharechara_%02d.jpg" % n, _picture(scenes.share_card, 650, 317, n)) for n in range(1, 13)]
    out += [("share/shareimg_%02d.jpg" % n, _picture(scenes.share_card, 650, 317, None, n)) for n in range(1, 7)]
    return out


def desktop_icon(size):
    """The program's icon on the desktop: the calico's head and shoulders on a warm rounded
    tile (the footer's colour), drawn at each size rather than scaled."""
    def make():
        from paint import rounded_rect
        s, ctx = surface(size, size)
        k = size / 256.0
        line = max(2.0, 8 * k)
        rounded_rect(ctx, 6 * k, 6 * k, 244 * k, 244 * k, 52 * k)
        fill_stroke(ctx, (255, 214, 150), None)
        # The cat sits in the tile, cut off by its rounded edge.
        ctx.save()
        rounded_rect(ctx, 6 * k, 6 * k, 244 * k, 244 * k, 52 * k)
        ctx.clip()
        window = 236 * k  # the head-and-shoulders crop of the class icon, 150 of 240
        scale = window / 150.0
        pic = cats.sitting(2, max(1, int(round(240 * scale))), shade=False)
        blit(ctx, pic, (size - window) / 2 - 45 * scale, 22 * k - 12 * scale)
        ctx.restore()
        rounded_rect(ctx, 6 * k, 6 * k, 244 * k, 244 * k, 52 * k)
        fill_stroke(ctx, None, OUTLINE, line)
        return s
    return make


def desktop_icons():
    """The icon at the sizes a desktop's icon theme looks for (pixels on a side)."""
    return [(n, desktop_icon(n)) for n in (48, 64, 128, 256)]


def _white(w, h):
    s, ctx = surface(w, h)
    ctx.set_source_rgba(1, 1, 1, 1)
    ctx.paint()
    return s
