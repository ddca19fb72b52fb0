#!/usr/bin/env python3
"""Leaderboard figures on loopback (not part of CI):
 1. verification cost: CPU ms per run at levels 1, 10 and 30 (the verifier's
    own figure for the child that played the replay) and runs per second per core;
 2. load: a bounded open-loop generator (a fixed rate, at most --inflight
    requests at once) sends token + replay pairs for --seconds against one
    server and 1, 2 and 4 verifiers; it reports accepted / lost submissions,
    submit latency percentiles, the queue depth over time and how many runs the
    verifiers decided per second while the load ran (then, with --drain, waits
    until the queue is empty and checks every accepted run was decided once).

  bench/board_load.py BUILD_DIR [--rate 200] [--seconds 60] [--verifiers 1,2,4] [--drain]
"""
import argparse
import http.client
import json
import os
import queue
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Bench:
    def __init__(self, build, seeds):
        self.build = build
        self.work = tempfile.mkdtemp(prefix="swaystack-board-bench-")
        os.chmod(self.work, 0o711)  # as root the cluster runs as another user, who has to reach it
        self.cluster = os.path.join(self.work, "cluster")
        self.env = dict(os.environ, PGPASSFILE=os.path.join(self.cluster, "pgpass"))
        self.procs = []
        self.verifiers = []
        subprocess.run([os.path.join(SOURCE, "scripts/pg-cluster.sh"), "init", self.cluster, str(free_port())],
                       check=True)
        subprocess.run([os.path.join(SOURCE, "scripts/pg-cluster.sh"), "start", self.cluster], check=True)
        self.conninfo = subprocess.run([os.path.join(SOURCE, "scripts/pg-cluster.sh"), "conninfo", self.cluster],
                                       check=True, capture_output=True, text=True).stdout.strip()
        self.port = free_port()
        log = open(os.path.join(self.work, "server.log"), "ab")
        self.procs.append(subprocess.Popen(
            [os.path.join(build, "swaystack-server"), "--db", self.conninfo, "--migrate", "--port", str(self.port),
             "--allow-fast-runs", "--rate", "1000000", "--burst", "1000000", "--seed-range", str(seeds),
             "--threads", "32"], stdout=log, stderr=subprocess.STDOUT, env=self.env))
        until = time.monotonic() + 30
        while self.get("/v1/health")[0] != 200:
            if time.monotonic() > until:
                raise SystemExit("the server did not start; see " + self.work)
            time.sleep(0.1)

    def psql(self, sql):
        return subprocess.run(["psql", self.conninfo, "-qtAX", "-c", sql], env=self.env, check=True,
                              capture_output=True, text=True).stdout.strip()

    def get(self, path):
        try:
            c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
            c.request("GET", path)
            r = c.getresponse()
            return r.status, r.read()
        except OSError:
            return 0, b""

    def set_verifiers(self, n):
        for p in self.verifiers:
            p.terminate()
            p.wait()
        self.verifiers = []
        if n == 0:
            return
        for i in range(n):
            log = open(os.path.join(self.work, "verifier-%d.log" % i), "ab")
            self.verifiers.append(subprocess.Popen(
                [os.path.join(self.build, "swaystack-verifier"), "--db", self.conninfo, "--name", "bench-%d" % i],
                stdout=log, stderr=subprocess.STDOUT, env=self.env))
        until = time.monotonic() + 30
        while int(self.psql("SELECT count(*) FROM verifiers WHERE seen_at > now() - interval '3 seconds'")) < n:
            if time.monotonic() > until:
                raise SystemExit("the verifiers did not start")
            time.sleep(0.1)

    def close(self):
        for p in self.verifiers + self.procs:
            p.send_signal(signal.SIGTERM)
            p.wait()
        subprocess.run([os.path.join(SOURCE, "scripts/pg-cluster.sh"), "stop", self.cluster], check=True)
        shutil.rmtree(self.work, ignore_errors=True)


def record(build, work, level, seed):
    path = os.path.join(work, "l%d-s%d.swayreplay" % (level, seed))
    out = subprocess.run([os.path.join(build, "swaystack"), "--headless", "--autopilot", "--level", str(level),
                          "--seed", str(seed), "--record", path], capture_output=True, text=True, check=True)
    s = json.loads(out.stdout.strip().splitlines()[-1])
    with open(path) as f:
        return {"replay": f.read(), "score": s["score"], "boxes": s["boxes"], "height": s["height"]}


class Client:
    def __init__(self, port):
        self.port = port
        self.c = None

    def post(self, path, body):
        for attempt in range(2):
            try:
                if self.c is None:
                    self.c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
                self.c.request("POST", path, body=body, headers={"Content-Type": "application/json"})
                r = self.c.getresponse()
                return r.status, r.read()
            except (OSError, http.client.HTTPException):
                self.c = None
                if attempt == 1:
                    return 0, b""


def submit(bench, replays, level, client, player="load"):
    status, body = client.post("/v1/runs/start", json.dumps({"player": player, "level": level}))
    if status != 200:
        return None, "start %d" % status, 0
    t = json.loads(body)
    # The body for each seed is encoded once, so the generator's own cost stays small.
    payload = replays[t["seed"]].get("body")
    if payload is None:
        payload = replays[t["seed"]]["body"] = json.dumps(replays[t["seed"]])
    t0 = time.monotonic()
    status, _ = client.post("/v1/runs/" + t["runId"], payload)
    return t["runId"], status, time.monotonic() - t0


def load(bench, replays, level, rate, seconds, inflight):
    """Open loop at `rate` submissions a second, never more than `inflight` at once."""
    slots = threading.Semaphore(inflight)
    results = []
    lock = threading.Lock()
    work = queue.Queue()
    skipped = [0]

    def worker():
        client = Client(bench.port)
        while True:
            item = work.get()
            if item is None:
                return
            try:
                r = submit(bench, replays, level, client, "load %d" % (item % 500))
                with lock:
                    results.append(r)
            finally:
                slots.release()

    threads = [threading.Thread(target=worker) for _ in range(inflight)]
    for t in threads:
        t.start()
    depth = []
    start = time.monotonic()
    n = 0
    next_sample = start
    while True:
        now = time.monotonic()
        if now - start >= seconds:
            break
        if now >= next_sample:
            depth.append((round(now - start), int(bench.psql("SELECT count(*) FROM jobs")),
                          int(bench.psql("SELECT count(*) FROM runs WHERE status IN ('verified', 'rejected')"))))
            next_sample += 5
        due = start + n / rate
        if now < due:
            time.sleep(min(due - now, 0.01))
            continue
        if slots.acquire(blocking=False):
            work.put(n)
        else:
            skipped[0] += 1  # the bound held: this submission was not sent
        n += 1
    for _ in threads:
        work.put(None)
    for t in threads:
        t.join()
    elapsed = time.monotonic() - start
    depth.append((round(time.monotonic() - start), int(bench.psql("SELECT count(*) FROM jobs")),
                  int(bench.psql("SELECT count(*) FROM runs WHERE status IN ('verified', 'rejected')"))))
    return results, depth, elapsed, skipped[0]


def percentile(xs, p):
    xs = sorted(xs)
    return xs[min(len(xs) - 1, int(p / 100.0 * len(xs)))] if xs else float("nan")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--rate", type=float, default=200)
    ap.add_argument("--seconds", type=float, default=60)
    ap.add_argument("--verifiers", default="1,2,4")
    ap.add_argument("--inflight", type=int, default=64)
    ap.add_argument("--seeds", type=int, default=20)
    ap.add_argument("--cost-runs", type=int, default=5)
    ap.add_argument("--queue-runs", type=int, default=200)
    ap.add_argument("--drain", action="store_true")
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    bench = Bench(build, a.seeds)
    try:
        print("recording %d level-1 replays (one per seed the server may hand out)" % a.seeds, flush=True)
        replays = {s: record(build, bench.work, 1, s) for s in range(1, a.seeds + 1)}

        # 1. Cost per run, from the verifier's own CPU figure.
        bench.set_verifiers(1)
        print("\nverification cost (one verifier, %d runs per level)" % a.cost_runs)
        for level in (1, 10, 30):
            recorded = {s: record(build, bench.work, level, s) for s in range(1, a.seeds + 1)}
            client = Client(bench.port)
            t0 = time.monotonic()
            ids = [submit(bench, recorded, level, client)[0] for _ in range(a.cost_runs)]
            while int(bench.psql("SELECT count(*) FROM jobs")) > 0:
                time.sleep(0.05)
            wall = time.monotonic() - t0
            row = bench.psql("SELECT avg(cpu_ms), min(cpu_ms), max(cpu_ms), count(*) FILTER (WHERE status = "
                             "'verified') FROM runs WHERE run_id IN (%s)" % ",".join("'%s'" % i for i in ids))
            avg, lo, hi, ok = row.split("|")
            print("  level %2d: %.1f ms CPU per run (min %.1f, max %.1f), %s/%d verified; "
                  "%.1f runs/s per core; one verifier end to end %.1f runs/s"
                  % (level, float(avg), float(lo), float(hi), ok, a.cost_runs, 1000 / float(avg),
                     a.cost_runs / wall), flush=True)

        # 2. Verifier scaling on a full queue: the queue is filled with the verifiers stopped,
        # then n verifiers empty it.
        for n in [int(x) for x in a.verifiers.split(",")]:
            bench.set_verifiers(0)
            bench.psql("TRUNCATE jobs, board, replays, runs")
            client = Client(bench.port)
            # StartRun wants a live verifier: the heartbeats of the stopped ones still count for a while.
            for i in range(a.queue_runs):
                submit(bench, replays, 1, client, "scale %d" % i)
            t0 = time.monotonic()
            bench.set_verifiers(n)
            while int(bench.psql("SELECT count(*) FROM jobs")) > 0:
                time.sleep(0.05)
            wall = time.monotonic() - t0
            ok = bench.psql("SELECT count(*) FROM runs WHERE status = 'verified'")
            print("\nscaling: %d queued level-1 runs emptied by %d verifier(s) in %.1f s: %.1f runs/s (%s verified)"
                  % (a.queue_runs, n, wall, a.queue_runs / wall, ok), flush=True)

        # 3. Load.
        for n in [int(x) for x in a.verifiers.split(",")]:
            bench.set_verifiers(0)
            bench.psql("TRUNCATE jobs, board, replays, runs")
            bench.set_verifiers(n)
            print("\nload: %.0f submissions/s for %.0f s, at most %d in flight, %d verifier(s)"
                  % (a.rate, a.seconds, a.inflight, n), flush=True)
            results, depth, elapsed, skipped = load(bench, replays, 1, a.rate, a.seconds, a.inflight)
            accepted = [r for r in results if r[1] == 202]
            lat = [r[2] * 1000 for r in accepted]
            failed = len(results) - len(accepted)
            print("  sent %d in %.1f s (%.1f/s), accepted %d, failed %d, not sent (bound) %d"
                  % (len(results), elapsed, len(results) / elapsed, len(accepted), failed, skipped))
            why = {}
            for r in results:
                if r[1] != 202:
                    key = r[1] if isinstance(r[1], str) else "submit %d" % r[1]
                    why[key] = why.get(key, 0) + 1
            if why:
                print("  failures (0: no answer): " + ", ".join("%s x%d" % kv for kv in sorted(why.items())))
            print("  submit latency ms: p50 %.1f  p90 %.1f  p99 %.1f  max %.1f"
                  % (percentile(lat, 50), percentile(lat, 90), percentile(lat, 99), max(lat or [0])))
            decided_during = depth[-1][2] - depth[0][2]
            print("  decided while loading: %d (%.1f runs/s)" % (decided_during, decided_during / elapsed))
            print("  queue depth (s, jobs, decided): " + " ".join("%d:%d/%d" % d for d in depth))
            ids = [r[0] for r in accepted]
            in_db = int(bench.psql("SELECT count(*) FROM runs WHERE status IN ('queued', 'verified', 'rejected')"))
            print("  accepted runs in the database: %d of %d (lost: %d)" % (in_db, len(ids), len(ids) - in_db))
            if a.drain:
                t0 = time.monotonic()
                while int(bench.psql("SELECT count(*) FROM jobs")) > 0:
                    time.sleep(0.5)
                row = bench.psql("SELECT count(*) FILTER (WHERE status = 'verified'), count(*) FILTER (WHERE "
                                 "status = 'rejected'), (SELECT coalesce(sum(runs), 0) FROM board) FROM runs")
                print("  drained in %.1f s: verified|rejected|counted on the board = %s"
                      % (time.monotonic() - t0, row), flush=True)
    finally:
        bench.close()


if __name__ == "__main__":
    sys.exit(main())
