"""Layouts: writes the studio JSON layout files (version 1.5.0.0, read by the layout
loader's current rules) from the compact descriptions of assets/layouts/screens.py, and
draws the story pictures the story layouts show (the story text of assets/story baked
into a tall picture that scrolls, over a background)."""

import os

import bundle_common
import sheets

VERSION = "1.5.0.0"


def options_of(widget, parent):
    x, y = widget["pos"]
    if parent is not None and parent["type"] not in ("Layout", "ScrollView"):
        # A child of a leaf widget is placed from its parent's anchor point by the loader.
        pw, ph = parent["size"]
        ax, ay = parent["anchor"]
        x, y = x - pw * ax, y - ph * ay
    w, h = widget["size"]
    colour = widget.get("colour", (255, 255, 255))
    opts = {"name": widget["name"], "x": float(x), "y": float(y), "width": float(w), "height": float(h),
            "anchorPointX": float(widget["anchor"][0]), "anchorPointY": float(widget["anchor"][1]),
            "sizeType": 0, "positionType": 0, "tag": int(widget.get("tag", 0)), "actiontag": 0,
            "touchAble": bool(widget.get("touch", widget["type"] == "Button")),
            "visible": bool(widget.get("visible", True)), "ZOrder": int(widget.get("z", 0)),
            "scaleX": float(widget.get("scale", 1.0)), "scaleY": float(widget.get("scale", 1.0)),
            "rotation": 0.0, "colorR": colour[0], "colorG": colour[1], "colorB": colour[2], "opacity": 255,
            "flipX": False, "flipY": False}
    kind = widget["type"]
    if kind in ("ImageView", "Button"):
        scale9 = widget.get("scale9")
        opts["ignoreSize"] = scale9 is None and "size" not in widget.get("explicit", ())
        opts["scale9Enable"] = scale9 is not None
        if scale9 is not None:
            opts.update({"capInsetsX": float(scale9[0]), "capInsetsY": float(scale9[1]),
                         "capInsetsWidth": float(scale9[2]), "capInsetsHeight": float(scale9[3]),
                         "scale9Width": float(w), "scale9Height": float(h)})
    if kind == "ImageView":
        if widget.get("file"):
            opts["fileNameData"] = {"path": widget["file"], "resourceType": 0}
        else:
            opts["fileNameData"] = {"path": widget["frame"], "resourceType": 1}
    elif kind == "Button":
        opts["normalData"] = {"path": widget["frame"], "resourceType": 1}
        opts["pressedData"] = {"path": widget.get("pressed", widget["frame"]), "resourceType": 1}
        opts["disabledData"] = {"path": widget.get("disabled", widget["frame"]), "resourceType": 1}
    elif kind == "TextBMFont":
        opts["fileNameData"] = {"path": widget.get("font", "../fonts/pawdle_70.fnt"), "resourceType": 0}
        opts["text"] = widget["text"]
        opts["ignoreSize"] = True
    elif kind == "Layout":
        background = widget.get("background")
        opts.update({"clipAble": False, "backGroundScale9Enable": False, "layoutType": 0,
                     "colorType": 1 if background else 0, "vectorX": 0.0, "vectorY": -0.5,
                     "bgColorR": background[0] if background else 0, "bgColorG": background[1] if background else 0,
                     "bgColorB": background[2] if background else 0,
                     "bgColorOpacity": background[3] if background else 0,
                     "bgStartColorR": 255, "bgStartColorG": 255, "bgStartColorB": 255,
                     "bgEndColorR": 255, "bgEndColorG": 255, "bgEndColorB": 255,
                     })
    return opts


def resolve_sizes(widget, frame_sizes):
    """Fills in the size of pictures that take their frame's own size."""
    if "size" in widget:
        widget.setdefault("explicit", ("size",))
    elif widget["type"] in ("ImageView", "Button"):
        if widget.get("file"):
            widget["size"] = frame_sizes["file:" + widget["file"]]
        else:
            if widget["frame"] not in frame_sizes:
                raise SystemExit("layout: unknown frame %s" % widget["frame"])
            widget["size"] = frame_sizes[widget["frame"]]
    else:
        widget["size"] = (0, 0)
    for child in widget["children"]:
        resolve_sizes(child, frame_sizes)


def node(widget, parent):
    return {"classname": widget["type"], "name": widget["name"], "options": options_of(widget, parent),
            "children": [node(child, widget) for child in widget["children"]]}


def story_pictures(story_dir, out_dir):
    """The story text, centred lines in white with a dark edge on a dark band, and the picture behind it."""
    import paint
    import scenes
    import cats
    sizes = {}
    for name, cast in (("prologue", (1, 2, 3)), ("ending", (12, 10, 9, 5))):
        with open(os.path.join(story_dir, name + ".txt"), encoding="utf-8") as source:
            lines = source.read().split("\n")
        height = 1300
        surface, ctx = paint.surface(640, height)
        y = 80
        for line in lines:
            if line.strip():
                # A dark band under each line: the text scrolls over the light cats and sky.
                paint.rounded_rect(ctx, 10, y - 25, 620, 50, 18)
                paint.fill_stroke(ctx, (30, 22, 40), None, alpha=0.55)
                paint.text(ctx, line, 320, y, 34, paint.WHITE, outline=paint.OUTLINE, outline_width=6)
            y += 50
        if y > height:
            raise SystemExit("story %s is too long for its picture" % name)
        path = "studio/story/%s_text.png" % name
        bundle_common.write_bytes(os.path.join(out_dir, path), sheets.png_bytes(surface))
        sizes["file:story/%s_text.png" % name] = (640, height)
        back = scenes.town(640, 1136, seed=7 if name == "prologue" else 9)
        ctx = paint.surface(640, 1136)[1]
        bctx = __import__("cairo").Context(back)
        bctx.rectangle(0, 0, 640, 1136)
        bctx.set_source_rgba(0.1, 0.08, 0.2, 0.45)
        bctx.fill()
        for i, n in enumerate(cast):
            paint.blit(bctx, cats.sitting(n, 170), 40 + i * (560 / len(cast)), 900)
        bundle_common.write_bytes(os.path.join(out_dir, "studio/story/%s_bg.jpg" % name),
                                  bundle_common.jpeg_bytes(sheets.png_bytes(back)))
        sizes["file:story/%s_bg.jpg" % name] = (640, 1136)
    return sizes


def main():
    args = bundle_common.arguments("source", "story", "art")
    import catalog
    import screens
    frame_sizes = {}
    for frames in catalog.sheets().values():
        for name, draw in frames:
            picture = draw()
            frame_sizes[name] = (picture.get_width(), picture.get_height())
    frame_sizes.update(story_pictures(args.story, args.out))
    for name, spec in sorted(screens.LAYOUTS.items()):
        resolve_sizes(spec["root"], frame_sizes)
        document = {"version": VERSION, "textures": spec["textures"], "designWidth": float(spec["size"][0]),
                    "designHeight": float(spec["size"][1]), "widgetTree": node(spec["root"], None),
                    "animation": {"classname": None, "name": "AnimationManager", "actionlist": []}}
        bundle_common.write_json(os.path.join(args.out, "studio", name + ".json"), document)
    print("layouts: %d files" % len(screens.LAYOUTS))
    bundle_common.touch_stamp(args.stamp)


if __name__ == "__main__":
    main()
