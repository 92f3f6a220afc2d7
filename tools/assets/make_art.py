"""Art: draws every frame of assets/art/catalog.py, packs each sheet's frames into one
texture with our packer and writes the sheet as a PNG with a sprite-sheet property list
(format 2: "frame", "offset", "rotated", "sourceSize"); draws the plain images too.
Sheets are drawn in parallel processes; the output does not depend on their order."""

import multiprocessing
import os
import sys

import bundle_common
import sheets as sheet_writer


def build_sheet(job):
    art_dir, sheet, out_dir = job
    sys.path.insert(0, art_dir)
    import catalog
    import paint
    frames = catalog.sheets()[sheet]
    pictures = [(name, draw()) for name, draw in frames]
    offsets = {name: (-picture.get_width() / 2.0, 0) for name, picture in pictures if name in catalog.LEFT_ANCHORED}
    width, height = sheet_writer.write_sheet(out_dir, sheet, pictures, paint.surface, offsets)
    return sheet, len(pictures), width, height


def build_image(job):
    art_dir, path, out_dir = job
    sys.path.insert(0, art_dir)
    import catalog
    draw = dict(catalog.images())[path]
    data = sheet_writer.png_bytes(draw())
    if path.endswith(".jpg"):
        data = bundle_common.jpeg_bytes(data)
    bundle_common.write_bytes(os.path.join(out_dir, path), data)
    return path


def main():
    args = bundle_common.arguments("art", extra=lambda parser: parser.add_argument("--jobs", type=int, default=0))
    art_dir = os.path.abspath(args.art)
    sys.path.insert(0, art_dir)
    import catalog
    sheet_jobs = [(art_dir, sheet, args.out) for sheet in sorted(catalog.sheets())]
    image_jobs = [(art_dir, path, args.out) for path, _ in catalog.images()]
    jobs = args.jobs or bundle_common.cpu_count()
    with multiprocessing.Pool(jobs) as pool:
        sheets = pool.map_async(build_sheet, sheet_jobs)
        images = pool.map_async(build_image, image_jobs)
        results = sheets.get()
        images.get()
    frames = sum(count for _, count, _, _ in results)
    print("art: %d sheets, %d frames, %d images" % (len(results), frames, len(image_jobs)))
    bundle_common.touch_stamp(args.stamp)


if __name__ == "__main__":
    main()
