"""Bitmap fonts: bakes the glyphs of each font of assets/fonts/fonts.json with FreeType
(through PIL) into one page PNG and writes the text .fnt description the engine reads.

The glyph set of the main font is every character of the tables, the layout descriptions,
the story texts and the game's source files, plus ASCII and the glyph list. A character
the face does not have fails the build, so the game never shows a missing glyph."""

import io
import os
import re

from PIL import Image, ImageDraw, ImageFont

import bundle_common

ASCII = "".join(chr(c) for c in range(32, 127))
STRING_LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')


def strings_of(value, out):
    if isinstance(value, dict):
        for key, item in value.items():
            strings_of(item, out)
    elif isinstance(value, list):
        for item in value:
            strings_of(item, out)
    elif isinstance(value, str):
        out.update(value)


def glyph_set(sources, code_dirs, glyph_list):
    chars = set(ASCII)
    for path in sources:
        if path.endswith(".json"):
            strings_of(bundle_common.read_json(path), chars)
        else:
            with open(path, encoding="utf-8") as source:
                chars.update(source.read())
    for directory in code_dirs:
        for root, _, files in os.walk(directory):
            for name in sorted(files):
                if name.endswith((".cpp", ".h")):
                    with open(os.path.join(root, name), encoding="utf-8") as source:
                        for literal in STRING_LITERAL.findall(source.read()):
                            chars.update(c for c in literal if ord(c) > 127)
    with open(glyph_list, encoding="utf-8") as source:
        for line in source:
            if not line.startswith("#"):
                chars.update(line.rstrip("\n"))
    return sorted(c for c in chars if c not in "\n\r\t" and (ord(c) >= 32))


def bake(name, spec, chars, out_dir):
    font = ImageFont.truetype(spec["face"], spec["size"], index=spec["index"])
    stroke = spec["outline_width"]
    ascent, descent = font.getmetrics()
    line_height = ascent + descent + 2 * stroke
    notdef = bytes(font.getmask("\U0010FFFD"))
    # Glyphs drawn smaller than the rest (a sign set close before a number), lowered to
    # the middle of the line.
    small = {ch: ImageFont.truetype(spec["face"], int(spec["size"] * scale), index=spec["index"])
             for ch, scale in spec.get("small", {}).items()}
    # Glyphs taken in an alternate form of the face (OpenType features, such as "hwid" for
    # half-width digits).
    features = {ch: list(names) for chars_of, names in spec.get("features", {}).items() for ch in chars_of}
    cells = []
    for ch in chars:
        face = small.get(ch, font)
        form = {"features": features[ch]} if ch in features else {}
        drop = (ascent - face.getmetrics()[0]) * 3 // 4
        if ch == " " or ch == "\u3000":
            cells.append((ch, None, 0, 0, int(font.getlength(ch))))
            continue
        left, top, right, bottom = face.getbbox(ch, stroke_width=stroke, **form)
        if right <= left or bottom <= top:
            cells.append((ch, None, 0, 0, int(font.getlength(ch))))
            continue
        if bytes(font.getmask(ch)) == notdef and ch not in ASCII:
            raise SystemExit("font %s: the face has no glyph for %r (U+%04X)" % (name, ch, ord(ch)))
        image = Image.new("RGBA", (right - left, bottom - top), (0, 0, 0, 0))
        ImageDraw.Draw(image).text((-left, -top), ch, font=face, fill=tuple(spec["fill"]) + (255,),
                                   stroke_width=stroke, stroke_fill=tuple(spec["outline"]) + (255,), **form)
        cells.append((ch, image, left, top + drop, int(round(face.getlength(ch, **form))) + stroke))
    # Shelf packing, tallest first, into a page as narrow as fits in 2048 rows.
    order = sorted(range(len(cells)), key=lambda i: (-(cells[i][1].height if cells[i][1] else 0), i))
    for width in (256, 512, 1024, 2048, 4096):
        x = y = 1
        shelf = 0
        places = {}
        for i in order:
            image = cells[i][1]
            if image is None:
                continue
            if x + image.width + 1 > width:
                x, y, shelf = 1, y + shelf + 1, 0
            places[i] = (x, y)
            x += image.width + 1
            shelf = max(shelf, image.height)
        height = y + shelf + 1
        if height <= 2048 or width == 4096:
            break
    height = (height + 3) // 4 * 4
    page = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    lines = ['info face="%s" size=%d bold=1 italic=0 charset="" unicode=1 stretchH=100 smooth=1 aa=1 '
             'padding=0,0,0,0 spacing=1,1' % (name, spec["size"]),
             "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0" % (line_height, ascent + stroke,
                                                                                  width, height),
             'page id=0 file="%s.png"' % name,
             "chars count=%d" % len(cells)]
    for i, (ch, image, left, top, advance) in enumerate(cells):
        if image is None:
            lines.append("char id=%d x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=%d page=0 chnl=15"
                         % (ord(ch), advance))
            continue
        px, py = places[i]
        page.paste(image, (px, py))
        lines.append("char id=%d x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d page=0 chnl=15"
                     % (ord(ch), px, py, image.width, image.height, left, top + stroke, advance))
    data = io.BytesIO()
    page.save(data, format="PNG", optimize=False)
    bundle_common.write_bytes(os.path.join(out_dir, name + ".png"), data.getvalue())
    bundle_common.write_text(os.path.join(out_dir, name + ".fnt"), "\n".join(lines) + "\n")
    return len(cells), width, height


def main():
    def texts(parser):
        parser.add_argument("--texts", nargs="*", default=[], help="tables, layouts and story files")
        parser.add_argument("--code", nargs="*", default=[], help="source folders whose literals the game shows")
    args = bundle_common.arguments("fonts", extra=texts)
    specs = bundle_common.read_json(os.path.join(args.fonts, "fonts.json"))
    everything = glyph_set(args.texts, args.code, os.path.join(args.fonts, "glyphs.txt"))
    bundle_common.write_text(os.path.join(args.out, "glyphs.txt"), "".join(everything) + "\n")
    for name in sorted(specs):
        spec = specs[name]
        chars = everything if spec["glyphs"] == "all" else sorted(set(ASCII) | set("×"))
        count, width, height = bake(name, spec, chars, args.out)
        print("font %s: %d glyphs on a %dx%d page" % (name, count, width, height))
    bundle_common.touch_stamp(args.stamp)


if __name__ == "__main__":
    main()
