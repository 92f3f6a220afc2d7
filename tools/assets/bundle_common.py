"""Helpers every bundle generator shares: reading sources, writing outputs only when their
bytes change (so a rebuild touches nothing that did not change), property lists."""

import json
import os
import plistlib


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


def touch_stamp(path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as stamp:
        stamp.write("ok\n")
