"""The gallery of the game as a player meets it: every screen and dialog, with the banner
and without, written to OUT_DIR as PNG files named by what they show, and one contact
sheet of them all. Each stage of tools/screens/stages.py is one headless run of the program
on the virtual clock, from its prepared saved state and touch script; a stage runs twice,
once with a banner client set up (the banner's strip kept under the footer) and once
without (the screens use the whole height).

Usage: make_screens.py PROGRAM OUT_DIR [--jobs N] [--only NAME...]"""

import argparse
import multiprocessing
import os
import plistlib
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "assets"))

import stages  # noqa: E402

START_TIME = stages.START_TIME
SEED = 1
# How far the tab bar and everything placed from the screen's bottom move down without the
# banner's strip (pixels at scale 1).
BANNER_HEIGHT = 100


def write_saved_state(data_dir, state, banner):
    os.makedirs(os.path.join(data_dir, "Documents"), exist_ok=True)
    with open(os.path.join(data_dir, "Defaults.plist"), "wb") as out:
        plistlib.dump(state, out)
    if banner:
        with open(os.path.join(data_dir, "Documents", "services.plist"), "wb") as out:
            plistlib.dump({"banner_api_key": "b" * 40, "banner_spot_id": "654321"}, out)


def script_text(stage, banner):
    lines = []
    for tap in stage.get("taps", ()):
        frame, x, y = tap[0], tap[1], tap[2]
        anchor = tap[3] if len(tap) > 3 else "top"
        if anchor == "bottom" and not banner:
            y += BANNER_HEIGHT
        lines.append("%d down 1 %d %d" % (frame, x, y))
        lines.append("%d up 1 %d %d" % (frame + 2, x, y))
    for frame, start, end, steps in stage.get("drags", ()):
        # A finger pulled over the page one step a frame (a scroll, not a tap).
        lines.append("%d down 2 %d %d" % (frame, start[0], start[1]))
        for step in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * step // steps
            y = start[1] + (end[1] - start[1]) * step // steps
            lines.append("%d move 2 %d %d" % (frame + step, x, y))
        lines.append("%d up 2 %d %d" % (frame + steps + 1, end[0], end[1]))
    for frame, _ in stage["captures"]:
        lines.append("%d capture" % frame)
    return "\n".join(lines) + "\n"


def shot_name(index, order, name, banner):
    """Stage and capture numbers first, so that the pictures sort in the order they were taken."""
    return "%02d.%02d-%s-%s.png" % (index, order, name, "banner" if banner else "nobanner")


def opaque(path):
    """Whether the picture is opaque everywhere, as the screen it shows is."""
    from PIL import Image
    with Image.open(path) as picture:
        return "A" not in picture.getbands() or picture.getchannel("A").getextrema()[0] == 255


def run_stage(job):
    program, out_dir, index, stage, banner = job
    problems = []
    with tempfile.TemporaryDirectory(prefix="kumo-screens-") as work:
        data = os.path.join(work, "data")
        shots = os.path.join(work, "shots")
        write_saved_state(data, stage.get("state", {}), banner)
        script = os.path.join(work, "script.txt")
        with open(script, "w", encoding="utf-8") as out:
            out.write(script_text(stage, banner))
        frames = max(frame for frame, _ in stage["captures"]) + 1
        command = [program, "--headless", "--clock", "virtual", "--start-time", str(START_TIME + stage.get("later", 0)),
                   "--seed", str(SEED), "--frames", str(frames), "--script", script, "--data", data, "--capture", shots]
        result = subprocess.run(command, capture_output=True, text=True, errors="replace", timeout=900)
        if result.returncode != 0:
            problems.append("exit status %d\n%s" % (result.returncode, result.stderr[-2000:]))
        for expected in stage.get("expect", ()):
            if expected not in result.stdout:
                problems.append("the log lacks %r" % expected)
        written = []
        for order, (frame, name) in enumerate(sorted(stage["captures"]), start=1):
            source = os.path.join(shots, "frame-%06d.png" % frame)
            target = shot_name(index, order, name, banner)
            if os.path.exists(source):
                shutil.copyfile(source, os.path.join(out_dir, target))
                written.append(target)
                if not opaque(source):
                    problems.append("%s is not opaque: a viewer would show it lighter than the screen" % target)
            else:
                problems.append("no capture at frame %d (%s)" % (frame, name))
    return stage["name"], banner, written, problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("out")
    parser.add_argument("--jobs", type=int, default=0)
    parser.add_argument("--only", nargs="*", default=None, help="stages to run (all when not given)")
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    os.makedirs(args.out, exist_ok=True)
    for old in os.listdir(args.out):
        if old.endswith(".png"):
            os.remove(os.path.join(args.out, old))
    jobs = [(program, args.out, index, stage, banner)
            for index, stage in enumerate(stages.STAGES, start=1)
            if args.only is None or stage["name"] in args.only
            for banner in (True, False)]
    workers = args.jobs or max(1, min(len(jobs), (os.cpu_count() or 2) // 2))
    with multiprocessing.Pool(workers) as pool:
        results = pool.map(run_stage, jobs)
    failed = False
    pictures = []
    for name, banner, written, problems in results:
        pictures += written
        for problem in problems:
            failed = True
            print("screens: stage %s (%s): %s" % (name, "banner" if banner else "no banner", problem),
                  file=sys.stderr)
    import contact_sheet
    sheet = os.path.join(args.out, "contact-sheet.png")
    contact_sheet.gallery([os.path.join(args.out, name) for name in sorted(pictures)], sheet)
    print("screens: %d pictures of %d stages in %s, contact sheet %s" % (len(pictures), len(jobs) // 2, args.out,
                                                                         sheet))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
