"""Helpers every bundle generator shares: reading sources, writing outputs only when their
bytes change (so a rebuild touches nothing that did not change), property lists."""

import argparse
import io
import json
import os
import plistlib
import sys


def arguments(*folders, extra=None):
    """A generator's command line: a required --NAME for each of its folders, --out and
    --stamp, and what `extra(parser)` adds. The folders that hold Python sources (art,
    layouts, armatures) become importable."""
    parser = argparse.ArgumentParser()
    for name in folders + ("out", "stamp"):
        parser.add_argument("--" + name, required=True)
    if extra is not None:
        extra(parser)
    args = parser.parse_args()
    for name in folders:
        if name in ("art", "source"):
            sys.path.insert(0, os.path.abspath(getattr(args, name)))
    return args


def jpeg_bytes(png, quality=88):
    """PNG bytes as a JPEG (no alpha), for the pictures the game loads as .jpg."""
    from PIL import Image
    image = Image.open(io.BytesIO(png)).convert("RGB")
    out = io.BytesIO()
    image.save(out, format="JPEG", quality=quality)
    return out.getvalue()


def read_json(path):
    with open(path, encoding="utf-8") as source:
        return json.load(source)


def write_bytes(path, data):
    """Writes `data` to `path` unless the file already holds exactly these bytes."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    try:
        with open(path, "rb") as existing:
            if existing.read() == data:
                return
    except FileNotFoundError:
        pass
    temporary = path + ".tmp"
    with open(temporary, "wb") as out:
        out.write(data)
    os.replace(temporary, path)


def write_text(path, text):
    write_bytes(path, text.encode("utf-8"))


def write_plist(path, value):
    """An XML property list with sorted keys: the same value always gives the same bytes."""
    write_bytes(path, plistlib.dumps(value, fmt=plistlib.FMT_XML, sort_keys=True))


def write_json(path, value):
    write_text(path, json.dumps(value, ensure_ascii=False, indent=1, sort_keys=False) + "\n")


def cpu_count():
    """The processors this process may run on (a build limited to some cores uses those)."""
    try:
        return len(os.sched_getaffinity(0)) or 1
    except AttributeError:
        return os.cpu_count() or 1


def touch_stamp(path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as stamp:
        stamp.write("ok\n")
