#!/usr/bin/env python3
"""Reads every *.plist file of a folder with plistlib, in name order, and prints one line
for each: "NAME ok JSON" with the value in the canonical form below, or
"NAME refused TYPE: MESSAGE" with the exception plistlib raised.

The canonical form, which the C++ side reads back: a dictionary is {"d": {key: value}},
an array a JSON array, a string a JSON string, a boolean true or false, an integer
{"i": "decimal"} (Python's are unbounded), a real {"r": repr}, a date {"t": seconds since
the epoch, UTC} and data {"b": "hex"}.
"""

import datetime
import json
import os
import plistlib
import sys

EPOCH = datetime.datetime(1970, 1, 1)


def canonical(value):
    # bool before int: a Python bool is an int.
    if isinstance(value, bool):
        return value
    if isinstance(value, int):
        return {"i": str(value)}
    if isinstance(value, float):
        return {"r": repr(value)}
    if isinstance(value, str):
        return value
    if isinstance(value, bytes):
        return {"b": value.hex()}
    if isinstance(value, datetime.datetime):
        if value.tzinfo is not None:
            value = value.astimezone(datetime.timezone.utc).replace(tzinfo=None)
        return {"t": (value - EPOCH) // datetime.timedelta(seconds=1)}
    if isinstance(value, dict):
        return {"d": {key: canonical(item) for key, item in value.items()}}
    if isinstance(value, list):
        return [canonical(item) for item in value]
    raise TypeError("no canonical form for " + type(value).__name__)


def read(data):
    try:
        value = plistlib.loads(data, fmt=plistlib.FMT_XML)
        return "ok " + json.dumps(canonical(value), sort_keys=True, ensure_ascii=False, separators=(",", ":"))
    except Exception as error:  # each refusal is a finding, whatever raised it
        return "refused " + type(error).__name__ + ": " + " ".join(str(error).split())


def main():
    folder = sys.argv[1]
    lines = []
    for name in sorted(os.listdir(folder)):
        if name.endswith(".plist"):
            with open(os.path.join(folder, name), "rb") as file:
                lines.append(name[: -len(".plist")] + " " + read(file.read()))
    sys.stdout.buffer.write(("\n".join(lines) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main()
