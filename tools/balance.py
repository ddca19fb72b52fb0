#!/usr/bin/env python3
"""The difficulty curve as the autopilot meets it: plays every level of a range
on a number of seeds headless (--autopilot) and writes a Markdown table per
level: win rate, boxes carried to the finish, height reached and score.

    python3 tools/balance.py [--levels 1-60] [--seeds 20] [--jobs 4]
                             [--game build/release/swaystack] [--out docs/balance.md]

With --out - the table goes to stdout only. Seeds are 1..N, so a table repeats.
"""
import argparse
import concurrent.futures
import json
import os
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def play(game, level, seed):
    p = subprocess.run([game, "--headless", "--autopilot", "--level", str(level), "--seed", str(seed)],
                       capture_output=True, text=True, timeout=600)
    if p.returncode != 0:
        return {"result": "fault", "rc": p.returncode, "level": level, "seed": seed}
    r = json.loads(p.stdout.strip().splitlines()[-1])
    r["seed"] = seed
    return r


def parse_levels(text):
    lo, _, hi = text.partition("-")
    return range(int(lo), int(hi or lo) + 1)


def mean(values):
    return statistics.mean(values) if values else 0.0


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--levels", default="1-60")
    ap.add_argument("--seeds", type=int, default=20)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--game", default=os.path.join(HERE, "build", "release", "swaystack"))
    ap.add_argument("--out", default=os.path.join(HERE, "docs", "balance.md"))
    a = ap.parse_args()
    if not os.access(a.game, os.X_OK):
        sys.exit(f"balance: no game at {a.game} (build it, or pass --game)")
    levels = list(parse_levels(a.levels))
    runs = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
        futures = {pool.submit(play, a.game, lv, s): (lv, s) for lv in levels for s in range(1, a.seeds + 1)}
        for f in concurrent.futures.as_completed(futures):
            lv, s = futures[f]
            runs.setdefault(lv, []).append(f.result())

    lines = [
        "# Difficulty curve",
        "",
        "The autopilot (`--autopilot`, which plays through the pointer and sees what a player sees)",
        f"on seeds 1-{a.seeds} of every level, headless. Produced by `python3 tools/balance.py"
        f" --levels {a.levels} --seeds {a.seeds}`; do not edit by hand.",
        "",
        "Boxes, height and score are means over the won runs (boxes carried over the finish line,",
        "the highest height marker reached, the final score); a lost run ends in a game over.",
        "",
        "| Level | Win rate | Wins | Game overs | Unfinished | Faults | Boxes | Height | Score |",
        "|---:|---:|---:|---:|---:|---:|---:|---:|---:|",
    ]
    for lv in levels:
        rs = runs.get(lv, [])
        won = [r for r in rs if r["result"] == "finish"]
        overs = sum(r["result"] == "game over" for r in rs)
        open_ = sum(r["result"] == "unfinished" for r in rs)
        faults = sum(r["result"] == "fault" for r in rs)
        rate = 100.0 * len(won) / len(rs) if rs else 0.0
        lines.append(f"| {lv} | {rate:.0f} % | {len(won)} | {overs} | {open_} | {faults} | "
                     f"{mean([r['boxes'] for r in won]):.1f} | {mean([r['height'] for r in won]):.1f} | "
                     f"{mean([r['score'] for r in won]):.0f} |")
    text = "\n".join(lines) + "\n"
    if a.out == "-":
        sys.stdout.write(text)
    else:
        with open(a.out, "w") as f:
            f.write(text)
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
