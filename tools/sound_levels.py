#!/usr/bin/env python3
"""Loudness of a recorded run: peak and RMS of the whole recording and of each kind of sound.

Record a run with SDL's disk driver, which writes 48 kHz stereo 32-bit floats:

    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=out.raw swaystack --autopilot --seed 7 --level 1 \
        --data-dir run --screenshot run.png --frames 1500

then `tools/sound_levels.py out.raw run/device.log`. The device log says at which frame
of the recording each sound began ("sound: box picked up 3 at 123456"). A sound is measured
over the window from its start to the next sound's start (at most WINDOW seconds), so what
another sound adds is left out; sounds cut shorter than 30 ms by the next one are skipped.
"""
import re
import sys
from array import array
from math import log10, sqrt

RATE = 48000
WINDOW = 0.4
SHORTEST = int(0.03 * RATE)
CUE = re.compile(r"sound: (.+?) (-?\d+) at (\d+)( silent)?$")


def db(x):
    return 20 * log10(x) if x > 0 else float("-inf")


def main(raw_path, log_path):
    samples = array("f")
    with open(raw_path, "rb") as f:
        samples.frombytes(f.read())
    frames = len(samples) // 2
    cues = []
    with open(log_path) as f:
        for line in f:
            m = CUE.search(line.strip())
            if m and not m.group(4):
                cues.append((int(m.group(3)), m.group(1)))
    cues.sort()
    if not cues:
        sys.exit("no audible sound in the log")
    # From the first sound to two seconds after the last (the result screen's
    # long silence left out).
    begin = cues[0][0]
    last = min(frames, cues[-1][0] + 2 * RATE)
    whole = samples[2 * begin : 2 * last]
    peak = max((abs(v) for v in whole), default=0)
    rms = sqrt(sum(v * v for v in whole) / max(1, len(whole)))
    print(f"the run from its first sound to 2 s after its last: {(last - begin) / RATE:.1f} s, "
          f"peak {db(peak):.1f} dBFS, RMS {db(rms):.1f} dB")
    kinds = {}
    for i, (at, name) in enumerate(cues):
        end = min(frames, at + int(WINDOW * RATE))
        if i + 1 < len(cues):
            end = min(end, cues[i + 1][0])
        if end - at < SHORTEST:
            continue
        part = samples[2 * at : 2 * end]
        p = max(abs(v) for v in part)
        r = sqrt(sum(v * v for v in part) / len(part))
        k = kinds.setdefault(name, [0, 0.0, 0.0])
        k[0] += 1
        k[1] = max(k[1], p)
        k[2] += r * r
    print(f"{'sound':24} {'heard':>5} {'peak dBFS':>10} {'RMS dB':>8}")
    for name, (count, p, r2) in sorted(kinds.items(), key=lambda kv: -kv[1][1]):
        print(f"{name:24} {count:5d} {db(p):10.1f} {db(sqrt(r2 / count)):8.1f}")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
