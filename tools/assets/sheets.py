"""Our sprite-sheet packer and writer: frames packed on shelves, tallest first, into the
narrowest power-of-two width that keeps the sheet within 2048 rows; written as a PNG and a
property list of format 2 ("frame", "offset", "rotated", "sourceSize")."""

import io
import os

import bundle_common

PADDING = 2


def pack(sizes, max_side=2048):
    """Shelf packing, tallest first. Returns (width, height, positions by index) for the
    narrowest power-of-two width whose height fits, else None."""
    order = sorted(range(len(sizes)), key=lambda i: (-sizes[i][1], -sizes[i][0], i))
    for width in (256, 512, 1024, 2048):
        if max(w for w, _ in sizes) + 2 * PADDING > width:
            continue
        x = y = PADDING
        shelf_height = 0
        positions = {}
        for i in order:
            w, h = sizes[i]
            if x + w + PADDING > width:
                y += shelf_height + PADDING
                x, shelf_height = PADDING, 0
            positions[i] = (x, y)
            x += w + PADDING
            shelf_height = max(shelf_height, h)
        height = y + shelf_height + PADDING
        height = (height + 3) // 4 * 4
        if height <= max_side:
            return width, height, positions
    return None


def png_bytes(surface):
    out = io.BytesIO()
    surface.write_to_png(out)
    return out.getvalue()


def write_sheet(out_dir, sheet, pictures, make_surface, offsets=None):
    """Packs the (name, cairo surface) pictures into out_dir/sheet.png and .plist; `offsets`
    gives frames whose picture is drawn shifted from the centre of its frame, in points."""
    offsets = offsets or {}
    sizes = [(p.get_width(), p.get_height()) for _, p in pictures]
    packed = pack(sizes)
    if packed is None:
        raise SystemExit("sheet %s does not fit in 2048x2048" % sheet)
    width, height, positions = packed
    surface, ctx = make_surface(width, height)
    frames = {}
    for i, (name, picture) in enumerate(pictures):
        x, y = positions[i]
        ctx.set_source_surface(picture, x, y)
        ctx.paint()
        w, h = sizes[i]
        frames[name] = {
            "frame": "{{%d,%d},{%d,%d}}" % (x, y, w, h),
            "offset": "{%g,%g}" % offsets.get(name, (0, 0)),
            "rotated": False,
            "sourceColorRect": "{{0,0},{%d,%d}}" % (w, h),
            "sourceSize": "{%d,%d}" % (w, h),
        }
    base = os.path.basename(sheet)
    bundle_common.write_bytes(os.path.join(out_dir, sheet + ".png"), png_bytes(surface))
    bundle_common.write_plist(os.path.join(out_dir, sheet + ".plist"), {
        "frames": frames,
        "metadata": {"format": 2, "textureFileName": base + ".png", "realTextureFileName": base + ".png",
                     "size": "{%d,%d}" % (width, height)},
    })
    return width, height
