"""Drawing primitives of the game's one style: rounded shapes with soft, dark-warm outlines
and a warm palette. Colours are (r, g, b) in 0..255."""

import math

import cairo

OUTLINE = (92, 58, 44)
CREAM = (255, 246, 226)
PAPER = (255, 236, 205)
PINK = (246, 168, 176)
ORANGE = (237, 132, 62)
RED = (226, 76, 58)
GOLD = (246, 196, 64)
GREEN = (122, 186, 98)
SKY = (140, 200, 236)
NAVY = (58, 70, 112)
BROWN = (160, 104, 64)
GREY = (150, 146, 140)
WHITE = (255, 255, 255)
TITLE = (237, 60, 25)


def rgb(c, a=1.0):
    return (c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, a)


def mix(c1, c2, t):
    return tuple(int(round(c1[i] + (c2[i] - c1[i]) * t)) for i in range(3))


def surface(w, h):
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, int(w), int(h))
    ctx = cairo.Context(s)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    return s, ctx


def fill_stroke(ctx, fill, line=OUTLINE, width=3.0, alpha=1.0):
    if fill is not None:
        ctx.set_source_rgba(*rgb(fill, alpha))
        if line is None:
            ctx.fill()
            return
        ctx.fill_preserve()
    if line is not None and width > 0:
        ctx.set_source_rgba(*rgb(line, alpha))
        ctx.set_line_width(width)
        ctx.stroke()
    else:
        ctx.new_path()


def rounded_rect(ctx, x, y, w, h, r):
    r = max(0.0, min(r, w / 2.0, h / 2.0))
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    ctx.close_path()


def ellipse(ctx, cx, cy, rx, ry):
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(max(rx, 0.01), max(ry, 0.01))
    ctx.new_sub_path()
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.restore()


def polygon(ctx, points):
    ctx.move_to(*points[0])
    for p in points[1:]:
        ctx.line_to(*p)
    ctx.close_path()


def star(ctx, cx, cy, r_out, r_in, points=5, turn=-math.pi / 2):
    pts = []
    for i in range(points * 2):
        r = r_out if i % 2 == 0 else r_in
        a = turn + i * math.pi / points
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    polygon(ctx, pts)


def heart(ctx, cx, cy, s):
    ctx.move_to(cx, cy + s * 0.9)
    ctx.curve_to(cx - s * 1.4, cy, cx - s * 0.8, cy - s * 1.1, cx, cy - s * 0.4)
    ctx.curve_to(cx + s * 0.8, cy - s * 1.1, cx + s * 1.4, cy, cx, cy + s * 0.9)
    ctx.close_path()


def panel(ctx, x, y, w, h, r, fill, line=OUTLINE, width=4.0, shade=True):
    """A rounded panel with a soft shadow at its bottom edge."""
    if shade:
        rounded_rect(ctx, x + 2, y + 5, w - 4, h - 4, r)
        fill_stroke(ctx, (0, 0, 0), None, alpha=0.18)
    rounded_rect(ctx, x + width / 2, y + width / 2, w - width - 2, h - width - 4, r)
    fill_stroke(ctx, fill, line, width)


def gloss(ctx, x, y, w, h, r):
    rounded_rect(ctx, x, y, w, h, r)
    fill_stroke(ctx, WHITE, None, alpha=0.35)


def text(ctx, string, cx, cy, size, colour=OUTLINE, bold=True, outline=None, outline_width=0.0):
    """Centred text in the game's font (used only where a picture has to carry a word)."""
    ctx.select_font_face("Noto Sans CJK JP", cairo.FONT_SLANT_NORMAL,
                         cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    ctx.set_font_size(size)
    ext = ctx.text_extents(string)
    x = cx - ext.x_advance / 2.0
    y = cy + size * 0.36
    ctx.move_to(x, y)
    ctx.text_path(string)
    if outline is not None:
        ctx.set_source_rgba(*rgb(outline))
        ctx.set_line_width(outline_width)
        ctx.stroke_preserve()
    ctx.set_source_rgba(*rgb(colour))
    ctx.fill()


def silhouette(s, colour=(40, 30, 40), alpha=1.0):
    """The same picture as one flat colour (the pictures of things not yet owned)."""
    w, h = s.get_width(), s.get_height()
    out, ctx = surface(w, h)
    ctx.set_source_rgba(*rgb(colour, alpha))
    ctx.mask_surface(s, 0, 0)
    return out


def greyed(s):
    """The same picture without colour and washed out: the look of a button that cannot be
    pressed now."""
    import numpy
    w, h = s.get_width(), s.get_height()
    s.flush()
    pixels = numpy.frombuffer(s.get_data(), numpy.uint8).reshape(h, s.get_stride() // 4, 4)[:, :w].astype(numpy.float64)
    blue, green, red, alpha = pixels[..., 0], pixels[..., 1], pixels[..., 2], pixels[..., 3]
    # Worked on the premultiplied pixels, so that the soft edges grey as the rest does: the
    # luminosity, half washed with a light grey.
    value = numpy.rint(0.5 * (0.30 * red + 0.59 * green + 0.11 * blue) + 0.5 * 0.86 * alpha)
    out, _ = surface(w, h)
    target = numpy.ndarray((h, out.get_stride() // 4, 4), numpy.uint8, out.get_data())[:, :w]
    for channel in range(3):
        target[..., channel] = numpy.minimum(value, alpha)
    target[..., 3] = alpha
    out.mark_dirty()
    return out


def blit(ctx, s, x, y, scale=1.0):
    ctx.save()
    ctx.translate(x, y)
    ctx.scale(scale, scale)
    ctx.set_source_surface(s, 0, 0)
    ctx.paint()
    ctx.restore()
