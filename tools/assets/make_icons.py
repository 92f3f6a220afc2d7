"""Icons: the program's desktop icon at each size of assets/art/catalog.py's desktop_icons,
written as an icon theme's folders (icons/hicolor/NxN/apps/NAME.png) for installing under
a prefix's share/."""

import os

import bundle_common
import sheets


def main():
    args = bundle_common.arguments("art", extra=lambda parser: parser.add_argument("--name", required=True))
    import catalog
    sizes = []
    for size, draw in catalog.desktop_icons():
        picture = draw()
        if (picture.get_width(), picture.get_height()) != (size, size):
            raise SystemExit("icon of %d drawn %dx%d" % (size, picture.get_width(), picture.get_height()))
        path = os.path.join(args.out, "icons", "hicolor", "%dx%d" % (size, size), "apps", args.name + ".png")
        bundle_common.write_bytes(path, sheets.png_bytes(picture))
        sizes.append(size)
    print("icons: %s" % ", ".join("%dx%d" % (n, n) for n in sizes))
    bundle_common.touch_stamp(args.stamp)


if __name__ == "__main__":
    main()
