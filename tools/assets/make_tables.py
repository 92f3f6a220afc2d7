"""Tables: assets/tables/*.json become the bundle's property lists (settings.plist,
sounds.plist, and Info.plist, the bundle's own description). JSON integers stay integers,
JSON numbers with a point become reals."""

import os

import bundle_common


def main():
    args = bundle_common.arguments("source")
    for name in ("settings", "sounds", "Info"):
        value = bundle_common.read_json(os.path.join(args.source, name + ".json"))
        bundle_common.write_plist(os.path.join(args.out, name + ".plist"), value)
    bundle_common.touch_stamp(args.stamp)


if __name__ == "__main__":
    main()
