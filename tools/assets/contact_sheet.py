"""A contact sheet of the bundle for a person to look at: one PNG per sprite sheet with every
frame and its name, and one PNG per layout with its pictures placed as the layout says
(texts added by the code are not shown). Usage: contact_sheet.py RESOURCES OUT_DIR
`gallery` tiles screenshots into one picture (the gallery of `make screens`)."""

import json
import os
import plistlib
import re
import sys

from PIL import Image, ImageDraw, ImageFont

FONT = ImageFont.truetype("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 14, index=0)
RECT = re.compile(r"\{\{(-?\d+),(-?\d+)\},\{(\d+),(\d+)\}\}")


def load_frames(resources):
    frames = {}
    for root, _, files in os.walk(os.path.join(resources, "studio")):
        for name in sorted(files):
            if not name.endswith(".plist"):
                continue
            with open(os.path.join(root, name), "rb") as source:
                sheet = plistlib.load(source)
            image = Image.open(os.path.join(root, sheet["metadata"]["textureFileName"])).convert("RGBA")
            for frame, spec in sheet["frames"].items():
                x, y, w, h = map(int, RECT.match(spec["frame"]).groups())
                frames[frame] = (os.path.relpath(os.path.join(root, name), resources), image.crop((x, y, x + w, y + h)))
    return frames


def sheet_pages(frames, out_dir):
    by_sheet = {}
    for name, (sheet, picture) in sorted(frames.items()):
        by_sheet.setdefault(sheet, []).append((name, picture))
    for sheet, items in by_sheet.items():
        cell = 180
        columns = 6
        rows = (len(items) + columns - 1) // columns
        page = Image.new("RGBA", (columns * cell, rows * (cell + 20)), (120, 140, 170, 255))
        draw = ImageDraw.Draw(page)
        for i, (name, picture) in enumerate(items):
            thumb = picture.copy()
            thumb.thumbnail((cell - 10, cell - 10))
            x, y = (i % columns) * cell, (i // columns) * (cell + 20)
            page.alpha_composite(thumb, (x + (cell - thumb.width) // 2, y + (cell - thumb.height) // 2))
            draw.text((x + 4, y + cell), name, font=FONT, fill=(255, 255, 255, 255))
        page.save(os.path.join(out_dir, "sheet_" + sheet.replace("/", "_").replace(".plist", ".png")))


def place(node, frames, resources, canvas, origin, parent_anchor_offset):
    options = node["options"]
    x = origin[0] + options["x"] + parent_anchor_offset[0]
    y = origin[1] + options["y"] + parent_anchor_offset[1]
    w, h = options["width"], options["height"]
    ax, ay = options["anchorPointX"], options["anchorPointY"]
    left, bottom = x - w * ax, y - h * ay
    if options.get("visible", True):
        data = options.get("fileNameData") if node["classname"] == "ImageView" else options.get("normalData")
        picture = None
        if data and data.get("resourceType") == 1 and data["path"] in frames:
            picture = frames[data["path"]][1]
        elif data and data.get("resourceType") == 0 and node["classname"] == "ImageView":
            path = os.path.join(resources, "studio", data["path"])
            if os.path.exists(path):
                picture = Image.open(path).convert("RGBA")
        if picture is not None:
            scale = options.get("scaleX", 1.0)
            picture = picture.resize((max(1, int(w * scale)), max(1, int(h * scale))))
            canvas.alpha_composite(picture, (int(left), int(canvas.height - bottom - h * scale)))
        if node["classname"] == "Layout" and options.get("colorType") == 1:
            shade = Image.new("RGBA", (int(w), int(h)), (options["bgColorR"], options["bgColorG"], options["bgColorB"],
                                                         options["bgColorOpacity"]))
            canvas.alpha_composite(shade, (int(left), int(canvas.height - bottom - h)))
    leaf = node["classname"] not in ("Layout", "ScrollView", "ListView", "PageView")
    for child in node["children"]:
        place(child, frames, resources, canvas, (left, bottom), (w * ax, h * ay) if leaf else (0, 0))


def layout_pages(resources, frames, out_dir):
    studio = os.path.join(resources, "studio")
    for name in sorted(os.listdir(studio)):
        if not name.endswith(".json"):
            continue
        with open(os.path.join(studio, name), encoding="utf-8") as source:
            document = json.load(source)
        canvas = Image.new("RGBA", (640, 1136), (200, 200, 210, 255))
        height = int(document["designHeight"])
        place(document["widgetTree"], frames, resources, canvas, (0, 1136 - height), (0, 0))
        canvas.save(os.path.join(out_dir, "layout_" + name.replace(".json", ".png")))


def gallery(paths, out_path, columns=8, width=200):
    """One picture of many screenshots, in the order given, each shrunk to `width` with its
    file name under it."""
    if not paths:
        return
    first = Image.open(paths[0])
    height = width * first.height // first.width
    caption = 40
    rows = (len(paths) + columns - 1) // columns
    page = Image.new("RGB", (columns * (width + 10) + 10, rows * (height + caption + 10) + 10), (48, 48, 56))
    draw = ImageDraw.Draw(page)
    small = ImageFont.truetype("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 12, index=0)
    for i, path in enumerate(paths):
        shot = Image.open(path).convert("RGB")
        shot.thumbnail((width, height))
        x = 10 + (i % columns) * (width + 10)
        y = 10 + (i // columns) * (height + caption + 10)
        page.paste(shot, (x, y))
        name = os.path.basename(path)[:-len(".png")]
        # Two lines: the names are long.
        half = len(name) // 2
        cut = name.rfind("-", 0, half + 6)
        lines = [name] if len(name) <= 30 or cut <= 0 else [name[:cut], name[cut:]]
        for n, line in enumerate(lines):
            draw.text((x, y + height + 2 + n * 16), line, font=small, fill=(235, 235, 235))
    page.save(out_path)


def main():
    resources, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    frames = load_frames(resources)
    sheet_pages(frames, out_dir)
    layout_pages(resources, frames, out_dir)
    print("contact sheet: %d frames in %s" % (len(frames), out_dir))


if __name__ == "__main__":
    main()
