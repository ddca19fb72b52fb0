#!/usr/bin/env python3
"""The difficulty curve: plays every pilot over a range of levels and seeds headless
and writes docs/balance.md with a plot (docs/balance.png).

    python3 tools/balance.py                # levels 1-60, seeds 1-20, every pilot
    python3 tools/balance.py --quick        # a sample of levels on 6 seeds, to stdout only
    python3 tools/balance.py --levels 1-10 --seeds 5 --pilots human --out -

Pilots: planner (`--autopilot`), human and human-slow (`--autopilot human`,
`--autopilot human-slow`: the planner behind a person's limits) and random
(`--autopilot random`). Seeds are 1..N and every run is deterministic, so the
same game and scene give the same tables and the same plot.

Per level and pilot it records the win rate, the boxes carried over the finish
line (over all runs: a game over carries none), the score, the length of the run
in simulated seconds, and for each game over the chunk and obstacle the
character ran into. Runs go to a bounded pool of worker processes (--jobs).
"""
import argparse
import collections
import concurrent.futures
import json
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PILOTS = {"planner": "good", "human": "human", "human-slow": "human-slow", "random": "random"}
QUICK_LEVELS = [1, 2, 3, 5, 8, 10, 15, 20, 30, 40, 50, 60]
# The level bands the curve is judged by, and what each pilot should reach in them
# (mean win rate, lowest and highest; None: no bound).
BANDS = [(1, 3), (4, 10), (11, 30), (31, 60)]
TARGETS = {
    "human": {(1, 3): (97, None), (4, 10): (90, None), (11, 30): (75, 90), (31, 60): (50, 75)},
    "human-slow": {(1, 3): (85, None)},
    "random": {(1, 1): (10, None)},
}


def reexec_with_matplotlib():
    """Debian's python3-matplotlib belongs to the system Python; a python3 of one's
    own on PATH (pyenv, a venv) does not see it. Run again under /usr/bin/python3."""
    try:
        import matplotlib  # noqa: F401
        return
    except ImportError:
        pass
    system = "/usr/bin/python3"
    if os.path.realpath(sys.executable) != os.path.realpath(system) and os.access(system, os.X_OK) \
            and not os.environ.get("BALANCE_REEXEC"):
        os.environ["BALANCE_REEXEC"] = "1"
        os.execv(system, [system] + sys.argv)


def default_game():
    for preset in ("release", "ci"):
        path = os.path.join(HERE, "build", preset, "swaystack")
        if os.access(path, os.X_OK):
            return path
    return os.path.join(HERE, "build", "release", "swaystack")


def play(game, scene, pilot, level, seed, timeout):
    cmd = [game, "--headless", "--mute", "--autopilot", PILOTS[pilot], "--level", str(level), "--seed", str(seed)]
    if scene:
        cmd += ["--scene", scene]
    base = {"pilot": pilot, "level": level, "seed": seed}
    try:
        p = subprocess.run(cmd, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return dict(base, result="fault", why=f"no result after {timeout} s")
    lines = p.stdout.strip().splitlines()
    try:
        r = json.loads(lines[-1]) if lines else None
    except json.JSONDecodeError:
        r = None
    if not isinstance(r, dict) or "result" not in r:
        why = (p.stderr.strip().splitlines() or [f"exit code {p.returncode}"])[-1]
        return dict(base, result="fault", why=f"exit code {p.returncode}: {why}")
    r.update(base)
    return r


def parse_levels(text):
    levels = []
    for part in text.split(","):
        lo, _, hi = part.partition("-")
        try:
            a, b = int(lo), int(hi or lo)
        except ValueError:
            sys.exit(f"balance: --levels {text!r}: expected numbers like 1-60 or 1,5,10")
        if a < 1 or b < a:
            sys.exit(f"balance: --levels {text!r}: {part!r} is not a range of levels from 1 up")
        levels.extend(range(a, b + 1))
    return sorted(set(levels))


def mean(values):
    return statistics.mean(values) if values else 0.0


def pct(n, d):
    return 100.0 * n / d if d else 0.0


class Stats:
    """What one pilot did on one level (or a band of levels)."""

    def __init__(self, runs):
        self.runs = runs
        self.n = len(runs)
        self.won = [r for r in runs if r["result"] == "finish"]
        self.overs = [r for r in runs if r["result"] == "game over"]
        self.faults = [r for r in runs if r["result"] == "fault"]
        self.unfinished = self.n - len(self.won) - len(self.overs) - len(self.faults)
        self.win = pct(len(self.won), self.n)
        played = [r for r in runs if r["result"] != "fault"]
        self.boxes = mean([r["boxes"] if r["result"] == "finish" else 0 for r in played])
        self.boxes_won = mean([r["boxes"] for r in self.won])
        self.score = mean([r["score"] for r in played])
        self.seconds = mean([r.get("runSeconds", 0) for r in self.won])


def cause_key(r, by):
    chunk = r.get("gameOverChunk", "unknown")
    if by == "chunk":
        return chunk
    return f"{chunk} / {r.get('gameOverObstacle', 'unknown')}"


def band_of(level):
    for lo, hi in BANDS:
        if lo <= level <= hi:
            return (lo, hi)
    return None


def write_plot(path, pilots, levels, table):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    plt.rcParams["svg.hashsalt"] = "balance"
    fig, (top, bottom) = plt.subplots(2, 1, figsize=(9, 7), sharex=True)
    styles = {"planner": "k-", "human": "C0-", "human-slow": "C1-", "random": "C3-"}
    for pilot in pilots:
        top.plot(levels, [table[pilot][lv].win for lv in levels], styles.get(pilot, "-"), label=pilot, lw=1.5,
                 marker="." if len(levels) < 20 else None)
        bottom.plot(levels, [table[pilot][lv].boxes for lv in levels], styles.get(pilot, "-"), label=pilot, lw=1.5,
                    marker="." if len(levels) < 20 else None)
    top.set_ylabel("win rate, %")
    top.set_ylim(-3, 103)
    top.grid(alpha=0.3)
    top.legend(loc="lower left", ncol=len(pilots), fontsize="small")
    bottom.set_ylabel("boxes at the finish\n(all runs)")
    bottom.set_xlabel("level")
    bottom.grid(alpha=0.3)
    seeds = max(table[p][lv].n for p in pilots for lv in levels)
    top.set_title(f"Win rate and boxes carried, by level ({seeds} seeds a level)")
    fig.tight_layout()
    # No date or version in the file: the same tables give the same picture.
    fig.savefig(path, dpi=90, metadata={"Software": None})
    plt.close(fig)


def report(args, pilots, levels, runs, plot_name):
    table = {p: {lv: Stats(runs[p][lv]) for lv in levels} for p in pilots}
    seeds = args.seeds
    cmd = "python3 tools/balance.py" + ("" if args.levels == "1-60" else f" --levels {args.levels}") + \
          ("" if seeds == 20 else f" --seeds {seeds}") + \
          ("" if args.pilots == ",".join(PILOTS) else f" --pilots {args.pilots}")
    out = [
        "# Difficulty curve",
        "",
        f"Every pilot on seeds 1-{seeds} of every level, headless. Produced by `{cmd}`"
        " from the release build; do not edit by hand.",
        "",
        "- **planner**: `--autopilot`, the track planner with a machine's reactions.",
        "- **human**: `--autopilot human`, the planner behind a person's limits: acts on what it saw 200 ms ago,",
        "  a 10 px finger wobble, at most 2000 px/s, time to lift and put the finger down, and it learns how far",
        "  the character moves for a pixel of finger from what it sees (app/HumanPilot.h).",
        "- **human-slow**: `--autopilot human-slow`: 300 ms, 20 px, 1200 px/s and a shorter look down the track.",
        "- **random**: `--autopilot random`, drags, taps and pauses at random.",
        "",
        "Boxes are those carried over the finish line, over all runs (a game over carries none); score is",
        "over all runs; seconds are simulated seconds from the start to the finish line, over won runs.",
        "",
    ]
    if plot_name:
        out += [f"![Win rate and boxes at the finish by level]({plot_name})", ""]

    out += ["## By level band", "",
            "Mean win rate (and boxes at the finish) over each band; the aim in brackets.", ""]
    bands = [b for b in BANDS if any(b[0] <= lv <= b[1] for lv in levels)]
    out.append("| Pilot | " + " | ".join(f"L{lo}-{hi}" for lo, hi in bands) + " | L1 |")
    out.append("|---|" + "---:|" * (len(bands) + 1))
    for p in pilots:
        cells = []
        for b in bands + [(1, 1)]:
            lvls = [lv for lv in levels if b[0] <= lv <= b[1]]
            if not lvls:
                cells.append("")
                continue
            win = mean([table[p][lv].win for lv in lvls])
            boxes = mean([table[p][lv].boxes for lv in lvls])
            aim = TARGETS.get(p, {}).get(b)
            aim_text = ""
            if aim:
                lo, hi = aim
                aim_text = f" [≥ {lo}]" if hi is None else f" [{lo}-{hi}]"
            cells.append(f"{win:.0f} %{aim_text} ({boxes:.1f})")
        out.append(f"| {p} | " + " | ".join(cells) + " |")
    out.append("")

    out += ["## Game overs by chunk and obstacle", "",
            "Where the character ran into an obstacle (the obstacle's name and its place along its chunk),",
            "over every level; the share is of that pilot's game overs.", ""]
    for p in pilots:
        overs = [r for lv in levels for r in table[p][lv].overs]
        if not overs:
            out += [f"**{p}**: no game overs.", ""]
            continue
        out += [f"**{p}**: {len(overs)} game overs in {sum(table[p][lv].n for lv in levels)} runs.", "",
                "| Chunk | Game overs | Share |", "|---|---:|---:|"]
        for key, n in sorted(collections.Counter(cause_key(r, "chunk") for r in overs).items(),
                             key=lambda kv: (-kv[1], kv[0])):
            out.append(f"| {key} | {n} | {pct(n, len(overs)):.0f} % |")
        out += ["", "| Chunk / obstacle | Game overs | Share |", "|---|---:|---:|"]
        counts = collections.Counter(cause_key(r, "obstacle") for r in overs)
        for key, n in sorted(counts.items(), key=lambda kv: (-kv[1], kv[0]))[:12]:
            out.append(f"| {key} | {n} | {pct(n, len(overs)):.0f} % |")
        if len(counts) > 12:
            rest = sum(sorted(counts.values(), reverse=True)[12:])
            out.append(f"| {len(counts) - 12} others | {rest} | {pct(rest, len(overs)):.0f} % |")
        out.append("")

    faults = [r for p in pilots for lv in levels for r in table[p][lv].faults]
    if faults:
        out += ["## Faults", "", "Runs that gave no result (a crash, a hang or a broken summary):", ""]
        for r in faults[:20]:
            out.append(f"- {r['pilot']} level {r['level']} seed {r['seed']}: {r['why']}")
        out.append("")

    out += ["## By level", "",
            "Win % / boxes at the finish (all runs) / score / seconds, per pilot.", "",
            "| Level | " + " | ".join(pilots) + " |", "|---:|" + "---|" * len(pilots)]
    for lv in levels:
        cells = []
        for p in pilots:
            s = table[p][lv]
            extra = "" if not s.faults and not s.unfinished else \
                f" ({len(s.faults)} faults, {s.unfinished} unfinished)"
            cells.append(f"{s.win:.0f} % / {s.boxes:.1f} / {s.score:.0f} / {s.seconds:.1f} s{extra}")
        out.append(f"| {lv} | " + " | ".join(cells) + " |")
    return "\n".join(out) + "\n", table


def main():
    reexec_with_matplotlib()
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--levels", default=None, help="levels to play, e.g. 1-60 or 1,5,10-12 (default 1-60)")
    ap.add_argument("--seeds", type=int, default=None, help="seeds 1..N a level (default 20)")
    ap.add_argument("--pilots", default=",".join(PILOTS), help="comma-separated: " + ", ".join(PILOTS))
    ap.add_argument("--jobs", type=int, default=min(4, os.cpu_count() or 1),
                    help="runs at once (default: 4, or fewer cores)")
    ap.add_argument("--quick", action="store_true",
                    help=f"levels {','.join(map(str, QUICK_LEVELS))} on 6 seeds, the tables to stdout only")
    ap.add_argument("--game", default=default_game(), help="the game binary (default: the release build)")
    ap.add_argument("--scene", default=None, help="play this scene file instead of the shipped one")
    ap.add_argument("--out", default=None, help="the Markdown file (default docs/balance.md; - for stdout only)")
    ap.add_argument("--raw", default=None, help="also write every run's summary to this file, one JSON a line")
    ap.add_argument("--timeout", type=float, default=300, help="seconds a run may take before it counts as a fault")
    a = ap.parse_args()
    if a.levels is None:
        a.levels = ",".join(map(str, QUICK_LEVELS)) if a.quick else "1-60"
    if a.seeds is None:
        a.seeds = 6 if a.quick else 20
    if a.out is None:
        a.out = "-" if a.quick else os.path.join(HERE, "docs", "balance.md")
    if a.seeds < 1 or a.jobs < 1:
        sys.exit("balance: --seeds and --jobs must be at least 1")
    pilots = [p.strip() for p in a.pilots.split(",") if p.strip()]
    unknown = [p for p in pilots if p not in PILOTS]
    if unknown or not pilots:
        sys.exit(f"balance: unknown pilot(s) {', '.join(unknown) or '(none)'}; choose from {', '.join(PILOTS)}")
    if not os.access(a.game, os.X_OK):
        sys.exit(f"balance: no game at {a.game} (build it: cmake --preset release && "
                 "cmake --build --preset release, or pass --game)")
    if a.scene and not os.path.isfile(a.scene):
        sys.exit(f"balance: no scene file at {a.scene}")
    levels = parse_levels(a.levels)

    jobs = [(p, lv, s) for lv in sorted(levels, reverse=True) for p in pilots for s in range(1, a.seeds + 1)]
    runs = {p: {lv: [] for lv in levels} for p in pilots}
    started = time.monotonic()
    done = 0
    live = sys.stderr.isatty()
    with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
        futures = [pool.submit(play, a.game, a.scene, p, lv, s, a.timeout) for p, lv, s in jobs]
        try:
            for f in concurrent.futures.as_completed(futures):
                r = f.result()
                runs[r["pilot"]][r["level"]].append(r)
                done += 1
                if live:
                    print(f"\rbalance: {done}/{len(jobs)} runs", end="", file=sys.stderr, flush=True)
        except KeyboardInterrupt:
            for f in futures:
                f.cancel()
            raise
    for p in pilots:
        for lv in levels:
            runs[p][lv].sort(key=lambda r: r["seed"])
    took = time.monotonic() - started
    print(("\n" if live else "") + f"balance: {len(jobs)} runs in {took:.0f} s with {a.jobs} jobs", file=sys.stderr)

    if a.raw:
        with open(a.raw, "w") as f:
            for p in pilots:
                for lv in levels:
                    for r in runs[p][lv]:
                        f.write(json.dumps({k: v for k, v in r.items() if k != "wallSeconds"}, sort_keys=True) + "\n")

    plot_path = None
    if a.out != "-":
        plot_path = os.path.splitext(a.out)[0] + ".png"
    text, table = report(a, pilots, levels, runs, os.path.basename(plot_path) if plot_path else None)
    if plot_path:
        try:
            write_plot(plot_path, pilots, levels, table)
        except ImportError:
            sys.exit("balance: the plot needs matplotlib (Debian: apt-get install python3-matplotlib, "
                     "or scripts/setup.sh)")
        with open(a.out, "w") as f:
            f.write(text)
        print(f"balance: wrote {a.out} and {plot_path}", file=sys.stderr)
    sys.stdout.write(text)
    if any(table[p][lv].faults for p in pilots for lv in levels):
        sys.exit(1)


if __name__ == "__main__":
    main()
