"""Armatures: turns the descriptions of assets/armatures/armatures.json into armature
exports of the JSON form the armature reader loads (".ArmatureJson", data version 1.6:
key frames start at "fi" and are relative to the bone's rest pose; colours as "color"
objects) and draws and packs each armature's sheet (<name>0.png and <name>0.plist), which
the export names in "config_file_path"."""

import os

import bundle_common
import sheets

DATA_VERSION = 1.6


def node(values):
    out = {"x": float(values.get("x", 0)), "y": float(values.get("y", 0)), "z": int(values.get("z", 0)),
           "kX": float(values.get("k", 0)), "kY": float(-values.get("k", 0)),
           "cX": float(values.get("cX", 1)), "cY": float(values.get("cY", 1))}
    if "a" in values:
        out["color"] = {"a": int(values["a"]), "r": 255, "g": 255, "b": 255}
    return out


def export(name, spec, sizes):
    bones = []
    for bone in spec["bones"]:
        entry = node(bone)
        entry.update({"name": bone["name"], "parent": "", "display_data": [{
            "displayType": 0, "name": bone["picture"] + ".png",
            "skin_data": [{"x": 0.0, "y": 0.0, "cX": 1.0, "cY": 1.0, "kX": 0.0, "kY": 0.0}]}]})
        bones.append(entry)
    movement = spec["movement"]
    mov_bones = []
    for bone in spec["bones"]:
        frames = []
        for frame in movement["bones"][bone["name"]]:
            entry = node(frame)
            entry.update({"fi": int(frame["fi"]), "dI": 0, "twE": int(frame.get("twE", 0)), "tweenFrame": True})
            frames.append(entry)
        mov_bones.append({"name": bone["name"], "dl": 0.0, "frame_data": frames})
    textures = [{"name": picture, "width": float(sizes[picture][0]), "height": float(sizes[picture][1]),
                 "pX": 0.5, "pY": 0.5} for picture in sorted(spec["pictures"])]
    return {
        "content_scale": 1.0,
        "armature_data": [{"name": name, "version": DATA_VERSION, "bone_data": bones}],
        "animation_data": [{"name": name, "mov_data": [{
            "name": movement["name"], "dr": int(movement["duration"]), "lp": bool(movement["loop"]),
            "to": 0, "drTW": int(movement["duration"]), "twE": 0, "sc": 1.0, "mov_bone_data": mov_bones}]}],
        "texture_data": textures,
        "config_file_path": [name + "0.png"],
        "config_png_path": [name + "0.png"],
    }


def main():
    args = bundle_common.arguments("source", "art")
    import paint
    import pictures as drawings
    specs = bundle_common.read_json(os.path.join(args.source, "armatures.json"))
    for name in sorted(k for k in specs if k != "comment"):
        spec = specs[name]
        drawn = [(picture + ".png", getattr(drawings, spec["pictures"][picture])()) for picture in sorted(spec["pictures"])]
        sizes = {n[:-4]: (p.get_width(), p.get_height()) for n, p in drawn}
        folder = os.path.join(args.out, name)
        sheets.write_sheet(folder, name + "0", drawn, paint.surface)
        bundle_common.write_json(os.path.join(folder, name + ".ArmatureJson"), export(name, spec, sizes))
    bundle_common.touch_stamp(args.stamp)


if __name__ == "__main__":
    main()
