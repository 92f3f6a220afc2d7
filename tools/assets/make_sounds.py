"""Sounds: synthesises the effects and the three pieces of music of assets/sounds with
numpy (a lead over a bass, with a soft percussion), writes 16-bit WAV and encodes Ogg
Vorbis with oggenc (fixed serial number, so the bytes are the same every time). Music is
cut to whole bars, so it loops without a seam."""

import os
import re
import subprocess
import tempfile
import wave
from concurrent.futures import ThreadPoolExecutor

import numpy as np

import bundle_common

NOTE = re.compile(r"^([A-G])(#|b)?(-?\d)$")
SEMITONE = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def frequency(name):
    match = NOTE.match(name)
    if not match:
        raise SystemExit("not a note: %r" % name)
    letter, accidental, octave = match.groups()
    number = SEMITONE[letter] + {"#": 1, "b": -1, None: 0}[accidental] + 12 * (int(octave) + 1)
    return 440.0 * 2 ** ((number - 69) / 12.0)


def wave_of(kind, phase):
    if kind == "sine":
        return np.sin(2 * np.pi * phase)
    if kind == "square":
        return np.where((phase % 1.0) < 0.5, 1.0, -1.0) * 0.6
    if kind == "triangle":
        return 2 * np.abs(2 * (phase % 1.0) - 1) - 1
    raise SystemExit("unknown wave %s" % kind)


def envelope(n, rate, attack=0.005, release=0.04):
    env = np.ones(n)
    a = min(n, max(1, int(attack * rate)))
    r = min(n, max(1, int(release * rate)))
    env[:a] = np.linspace(0, 1, a)
    env[n - r:] *= np.linspace(1, 0, r)
    return env


def tone(kind, f0, f1, length, rate):
    n = max(1, int(length * rate))
    freqs = np.linspace(f0, f1, n)
    phase = np.cumsum(freqs) / rate
    return wave_of(kind, phase) * envelope(n, rate)


def effect(recipe, rate, rng):
    pieces = []
    for part in recipe["parts"]:
        kind = part["wave"]
        if kind == "noise":
            n = int(part["length"] * rate)
            sound = rng.uniform(-1, 1, n) * envelope(n, rate, release=part.get("fade", 0.04))
        elif kind == "arpeggio":
            notes = [tone("triangle", frequency(x), frequency(x), part["step"] * 1.6, rate) for x in part["notes"]]
            step = int(part["step"] * rate)
            sound = np.zeros(step * (len(notes) - 1) + len(notes[-1]))
            for i, note in enumerate(notes):
                sound[i * step:i * step + len(note)] += note
        else:
            sound = tone(kind, part["from"], part["to"], part["length"], rate)
        pieces.append(sound * part["volume"])
    # Parts play one after another, except noise, which lies under what follows it.
    out = np.zeros(0)
    position = 0
    for part, sound in zip(recipe["parts"], pieces):
        end = position + len(sound)
        if len(out) < end:
            out = np.concatenate([out, np.zeros(end - len(out))])
        out[position:end] += sound
        if part["wave"] != "noise":
            position = end
    return out


def parse_score(path):
    bars = []
    with open(path, encoding="utf-8") as source:
        for line in source:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            melody, bass = line.split("|")
            bars.append((melody.split(), bass.split()))
    return bars


def voice(tokens, beat, rate, kind, volume, octave_shift=0):
    """Renders one voice of a bar list: notes, "-" holds, "." rests, "X/Y/" half beats."""
    events = []  # (start beat, length in beats, frequency or None)
    position = 0.0
    for token in tokens:
        halves = token.split("/")[:-1] if token.endswith("/") else [token]
        step = 1.0 if len(halves) == 1 else 0.5
        for name in halves:
            if name == "-" and events:
                events[-1] = (events[-1][0], events[-1][1] + step, events[-1][2])
            elif name == "." or name == "-":
                events.append((position, step, None))
            else:
                events.append((position, step, frequency(name) * 2 ** octave_shift))
            position += step
    total = int(round(position * beat * rate))
    out = np.zeros(total)
    for start, length, f in events:
        if f is None:
            continue
        sound = tone(kind, f, f, length * beat * 0.95, rate) * volume
        begin = int(round(start * beat * rate))
        out[begin:begin + len(sound)] += sound[:max(0, total - begin)]
    return out


def music(recipe, score_path, rate, rng):
    beat = 60.0 / recipe["tempo"]
    bars = parse_score(score_path)
    lead = np.concatenate([voice(m, beat, rate, recipe["lead"], 0.32) for m, _ in bars])
    bass = np.concatenate([voice(b, beat, rate, "triangle", 0.38) for _, b in bars])
    n = min(len(lead), len(bass))
    mix = lead[:n] + bass[:n]
    # A soft brush on every beat, a little louder on the first of the bar.
    beat_samples = int(round(beat * rate))
    hit = rng.uniform(-1, 1, int(0.05 * rate)) * np.linspace(1, 0, int(0.05 * rate)) * 0.08
    for i in range(0, n - len(hit), beat_samples):
        mix[i:i + len(hit)] += hit * (1.6 if (i // beat_samples) % 4 == 0 else 1.0)
    # The piece ends on a whole bar, so it loops cleanly.
    return mix


def write_ogg(samples, rate, path):
    peak = max(1e-6, float(np.max(np.abs(samples))))
    pcm = (samples / peak * 0.85 * 32767).astype("<i2")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        wav_path = os.path.join(work, "sound.wav")
        with wave.open(wav_path, "wb") as out:
            out.setnchannels(1)
            out.setsampwidth(2)
            out.setframerate(rate)
            out.writeframes(pcm.tobytes())
        ogg_path = os.path.join(work, "sound.ogg")
        subprocess.run(["oggenc", "--quiet", "--serial", "1", "-q", "3", "-o", ogg_path, wav_path], check=True)
        with open(ogg_path, "rb") as source:
            bundle_common.write_bytes(path, source.read())
    return len(samples) / float(rate)


def main():
    args = bundle_common.arguments("source")
    recipes = bundle_common.read_json(os.path.join(args.source, "sounds.json"))
    rate = recipes["sample_rate"]
    jobs = []
    for index, (name, recipe) in enumerate(sorted(recipes["effects"].items())):
        samples = effect(recipe, rate, np.random.default_rng(index + 1))
        jobs.append((samples, os.path.join(args.out, name + ".ogg")))
    for index, (name, recipe) in enumerate(sorted(recipes["music"].items())):
        samples = music(recipe, os.path.join(args.source, recipe["score"]), rate, np.random.default_rng(100 + index))
        jobs.append((samples, os.path.join(args.out, name + ".ogg")))
    with ThreadPoolExecutor(max_workers=bundle_common.cpu_count()) as pool:
        lengths = list(pool.map(lambda job: write_ogg(job[0], rate, job[1]), jobs))
    print("sounds: %d files, music %s s" % (len(jobs), ", ".join("%.1f" % x for x in lengths[-3:])))
    bundle_common.touch_stamp(args.stamp)


if __name__ == "__main__":
    main()
