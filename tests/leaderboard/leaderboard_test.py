#!/usr/bin/env python3
"""The leaderboard service end to end: a private PostgreSQL cluster on a free
port, two servers (one with the wall-time check, one without) and verifiers,
all started here and removed at the end. Protocol, hostile input and faults
(kill -9 of a verifier and of the server, a PostgreSQL restart, runs verified
twice). Runs are made by the headless game itself, on the seed the board gave.

  leaderboard_test.py BUILD_DIR SOURCE_DIR [unittest arguments]
"""
import http.client
import json
import os
import re
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import unittest

BUILD = SOURCE = None
WORK = None
CLUSTER = None
CONNINFO = None
ENV = None
FAST = None  # the server without the wall-time check
CHECKED = None  # the server with it, short tokens
VERIFIERS = []
PROCS = []
SIMULATION = None  # the simulation version this build records
WAIT = 60  # seconds any single awaited event may take before the test fails


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(what, check, timeout=WAIT):
    until = time.monotonic() + timeout
    while True:
        got = check()
        if got:
            return got
        if time.monotonic() > until:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


class Server:
    def __init__(self, name, *extra):
        self.name = name
        self.extra = list(extra)
        self.port = free_port()
        self.proc = None

    def start(self):
        with open(os.path.join(WORK, self.name + ".log"), "ab") as log:
            self.proc = subprocess.Popen(
                [os.path.join(BUILD, "swaystack-server"), "--db", CONNINFO, "--migrate", "--port", str(self.port)] +
                ([] if "--rate" in self.extra else ["--rate", "100000", "--burst", "100000"]) + self.extra,
                stdout=log, stderr=subprocess.STDOUT, env=ENV)
        PROCS.append(self.proc)
        wait_for(self.name + " to answer", lambda: self.try_request("GET", "/v1/health")[0] == 200)

    def kill9(self):
        self.proc.kill()
        self.proc.wait()

    def try_request(self, method, path, body=None, headers=None):
        try:
            return self.request(method, path, body, headers)
        except OSError:
            return (0, None)

    def request(self, method, path, body=None, headers=None):
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        h = {"Content-Type": "application/json"}
        h.update(headers or {})
        if isinstance(body, (dict, list)):
            body = json.dumps(body)
        c.request(method, path, body=body, headers=h)
        r = c.getresponse()
        data = r.read()
        c.close()
        try:
            parsed = json.loads(data) if data else None
        except ValueError:
            parsed = data
        self.last_headers = dict(r.getheaders())
        return (r.status, parsed)


class Verifier:
    def __init__(self, name, *extra):
        self.name = name
        self.log_path = os.path.join(WORK, name + ".log")
        with open(self.log_path, "ab") as log:
            self.proc = subprocess.Popen(
                [os.path.join(BUILD, "swaystack-verifier"), "--db", CONNINFO, "--name", name] + list(extra),
                stdout=log, stderr=subprocess.STDOUT, env=ENV)
        PROCS.append(self.proc)

    def log(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGCONT)
            self.proc.terminate()
        self.proc.wait()


def psql(sql):
    out = subprocess.run(["psql", CONNINFO, "-qtAX", "-c", sql], env=ENV, check=True, capture_output=True, text=True)
    return out.stdout.strip()


def cluster(cmd):
    subprocess.run([os.path.join(SOURCE, "scripts", "pg-cluster.sh"), cmd, CLUSTER], check=True, env=ENV)


def play(level, seed, path, stored=None):
    """Records a headless autopilot run (from a store holding `stored`, if given); returns its JSON summary."""
    data = []
    if stored:
        folder = tempfile.mkdtemp(prefix="store-", dir=WORK)
        db = sqlite3.connect(os.path.join(folder, "settings.db"))
        db.execute("CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)")
        db.executemany("INSERT INTO settings VALUES (?, ?)", sorted(stored.items()))
        db.commit()
        db.close()
        data = ["--data-dir", folder]
    out = subprocess.run([os.path.join(BUILD, "swaystack"), "--headless", "--autopilot", "--level", str(level),
                          "--seed", str(seed), "--record", path] + data, capture_output=True, text=True, check=True)
    return json.loads(out.stdout.strip().splitlines()[-1])


class Run:
    """A token from a server and a recorded run on its seed."""
    counter = 0

    def __init__(self, server, player, level=1, version=None, stored=None):
        body = {"player": player, "level": level}
        if version is not None:
            body["version"] = version
        status, self.token = server.request("POST", "/v1/runs/start", body)
        assert status == 200, (status, self.token)
        self.server = server
        self.id = self.token["runId"]
        Run.counter += 1
        self.path = os.path.join(WORK, "run-%d.swayreplay" % Run.counter)
        self.summary = play(level, self.token["seed"], self.path, stored)
        with open(self.path) as f:
            self.replay = f.read()

    def body(self, **changes):
        b = {"replay": self.replay, "score": self.summary["score"], "boxes": self.summary["boxes"],
             "height": self.summary["height"]}
        b.update(changes)
        return b

    def submit(self, **changes):
        return self.server.request("POST", "/v1/runs/" + self.id, self.body(**changes))

    def status(self):
        return self.server.request("GET", "/v1/runs/" + self.id)[1]

    def verdict(self, timeout=WAIT):
        return wait_for("the verdict of " + self.id,
                        lambda: (lambda s: s if s["status"] in ("verified", "rejected") else None)(self.status()),
                        timeout)


def setUpModule():
    try:
        start_everything()
    except BaseException:
        # unittest skips tearDownModule when this fails: nothing may stay behind.
        tearDownModule()
        raise


def start_everything():
    global WORK, CLUSTER, CONNINFO, ENV, FAST, CHECKED, SIMULATION
    WORK = tempfile.mkdtemp(prefix="swaystack-board-test-")
    # As root the cluster runs as another user, who has to reach it.
    os.chmod(WORK, 0o711)
    CLUSTER = os.path.join(WORK, "cluster")
    ENV = dict(os.environ, PGPASSFILE=os.path.join(CLUSTER, "pgpass"))
    subprocess.run([os.path.join(SOURCE, "scripts", "pg-cluster.sh"), "init", CLUSTER, str(free_port())], check=True)
    cluster("start")
    probe = os.path.join(WORK, "probe.swayreplay")
    play(1, 1, probe)
    with open(probe) as f:
        lines = [l.split(" ")[1] for l in f.read().split("\n") if l.startswith("simulation ")]
    SIMULATION = int(lines[0]) if lines else 1
    CONNINFO = subprocess.run([os.path.join(SOURCE, "scripts", "pg-cluster.sh"), "conninfo", CLUSTER],
                              check=True, capture_output=True, text=True).stdout.strip()
    FAST = Server("server-fast", "--allow-fast-runs", "--origin", "https://play.example", "--request-ms", "3000")
    FAST.start()
    CHECKED = Server("server-checked", "--token-seconds", "2")
    CHECKED.start()
    for i in range(2):
        VERIFIERS.append(Verifier("v%d" % (i + 1)))
    wait_for("the verifiers", lambda: psql("SELECT count(*) FROM verifiers") == "2")


def tearDownModule():
    for p in PROCS:
        if p.poll() is None:
            p.send_signal(signal.SIGCONT)
            p.kill()
            p.wait()
    try:
        if CLUSTER and os.path.exists(os.path.join(CLUSTER, "data", "postmaster.pid")):
            cluster("stop")
    finally:
        if os.environ.get("SWAYSTACK_KEEP_TEST_DIR"):
            print("kept", WORK)
        else:
            if WORK:
                shutil.rmtree(WORK, ignore_errors=True)


class Protocol(unittest.TestCase):
    def test_a_headless_run_with_server_is_verified_and_ranked(self):
        out = subprocess.run([os.path.join(BUILD, "swaystack"), "--headless", "--autopilot", "--level", "2",
                              "--server", "http://127.0.0.1:%d" % FAST.port, "--player", "Headless Hal"],
                             capture_output=True, text=True, check=True)
        summary = json.loads(out.stdout.strip().splitlines()[-1])
        self.assertEqual(summary["verdict"], "verified", summary)
        self.assertGreaterEqual(summary["rank"], 1)
        status, board = FAST.request("GET", "/v1/leaderboard?level=2&limit=100")
        self.assertEqual(status, 200)
        mine = [e for e in board["entries"] if e["runId"] == summary["runId"]]
        self.assertEqual(len(mine), 1, board)
        self.assertEqual(mine[0]["player"], "Headless Hal")
        self.assertEqual(mine[0]["score"], summary["score"])
        self.assertEqual(mine[0]["rank"], summary["rank"])

    def test_without_a_board_the_headless_run_is_played_and_says_unsent(self):
        out = subprocess.run([os.path.join(BUILD, "swaystack"), "--headless", "--autopilot", "--server",
                              "http://127.0.0.1:%d" % free_port(), "--player", "Offline Olga"],
                             capture_output=True, text=True)
        self.assertEqual(out.returncode, 0, out.stderr)
        summary = json.loads(out.stdout.strip().splitlines()[-1])
        self.assertEqual(summary["verdict"], "unsent")
        self.assertIn("did not answer", summary["reason"])
        self.assertEqual(summary["result"], "finish")
        self.assertNotIn("rank", summary)

    def test_tokens_carry_a_fresh_seed_the_version_and_an_expiry(self):
        a = FAST.request("POST", "/v1/runs/start", {"player": "ann", "level": 1})[1]
        b = FAST.request("POST", "/v1/runs/start", {"player": "ann", "level": 1})[1]
        for t in (a, b):
            self.assertRegex(t["runId"], r"^[0-9a-f]{32}$")
            self.assertEqual(t["version"], SIMULATION)
            self.assertRegex(t["expires"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")
        self.assertNotEqual(a["runId"], b["runId"])
        self.assertNotEqual(a["seed"], b["seed"])

    def test_submission_is_queued_then_verified_with_the_resimulated_figures(self):
        run = Run(FAST, "Queue Quinn")
        status, body = run.submit()
        self.assertEqual((status, body["status"]), (202, "queued"))
        v = run.verdict()
        self.assertEqual(v["status"], "verified", v)
        self.assertEqual((v["score"], v["boxes"], v["height"]),
                         (run.summary["score"], run.summary["boxes"], run.summary["height"]))

    def test_overall_board_sums_each_players_best_per_level(self):
        runs = [Run(FAST, "Total Tess", 1), Run(FAST, "Total Tess", 3)]
        for r in runs:
            self.assertEqual(r.submit()[0], 202)
        for r in runs:
            self.assertEqual(r.verdict()["status"], "verified")
        best = {}
        status, board = FAST.request("GET", "/v1/leaderboard?limit=100")
        self.assertEqual(status, 200)
        for level in (1, 3):
            entries = FAST.request("GET", "/v1/leaderboard?level=%d&limit=100" % level)[1]["entries"]
            best[level] = max(e["score"] for e in entries if e["player"] == "Total Tess")
        tess = [e for e in board["entries"] if e["player"] == "Total Tess"]
        self.assertEqual(len(tess), 1)
        self.assertAlmostEqual(tess[0]["score"], best[1] + best[3])
        ranks = [e["rank"] for e in board["entries"]]
        self.assertEqual(ranks, sorted(ranks))

    def test_unknown_runs_and_bad_queries_get_clear_errors(self):
        cases = [
            ("GET", "/v1/runs/" + "0" * 32, None, 404, "no run"),
            ("POST", "/v1/runs/" + "f" * 32, {"replay": "x", "score": 1, "boxes": 1, "height": 1}, 404, "no run"),
            ("GET", "/v1/leaderboard?level=0", None, 400, "level"),
            ("GET", "/v1/leaderboard?level=1&limit=1000", None, 400, "limit"),
            ("GET", "/v1/leaderboard?level=abc", None, 400, "level"),
            ("GET", "/v1/nothing", None, 404, "endpoint"),
        ]
        for method, path, body, want, words in cases:
            with self.subTest(path=path):
                status, answer = FAST.request(method, path, body)
                self.assertEqual(status, want, answer)
                self.assertIn(words, answer["reason"])

    def test_cross_origin_calls_only_from_listed_origins(self):
        status, _ = FAST.request("GET", "/v1/leaderboard", headers={"Origin": "https://play.example"})
        self.assertEqual(status, 200)
        self.assertEqual(FAST.last_headers.get("Access-Control-Allow-Origin"), "https://play.example")
        status, _ = FAST.request("OPTIONS", "/v1/runs/start", headers={"Origin": "https://play.example"})
        self.assertEqual(status, 204)
        status, answer = FAST.request("GET", "/v1/leaderboard", headers={"Origin": "https://evil.example"})
        self.assertEqual(status, 403)
        self.assertNotIn("Access-Control-Allow-Origin", FAST.last_headers)


class Rejected(unittest.TestCase):
    """Each is refused with its reason, and none reaches the board."""

    def assertNotRanked(self, run):
        for path in ("/v1/leaderboard?level=%d&limit=100" % run.token["level"], "/v1/leaderboard?limit=100"):
            entries = FAST.request("GET", path)[1]["entries"]
            self.assertFalse([e for e in entries if e["runId"] == run.id], entries)

    def rejected(self, run, words, **changes):
        status, body = run.submit(**changes)
        if status == 202:
            body = run.verdict()
        self.assertEqual(body["status"], "rejected", body)
        self.assertIn(words, body["reason"])
        self.assertEqual(run.status()["status"], "rejected")
        self.assertNotRanked(run)
        return body

    def test_forged_score(self):
        run = Run(FAST, "Forger Fay")
        self.rejected(run, "claimed score", score=run.summary["score"] + 1000)

    def test_forged_boxes(self):
        run = Run(FAST, "Forger Fay")
        self.rejected(run, "claimed boxes", boxes=run.summary["boxes"] + 5)

    def test_tampered_frames(self):
        run = Run(FAST, "Tamper Tom")
        lines = run.replay.split("\n")
        # The finger held 80 pixels further right for a stretch of the run that was played otherwise.
        moved = 0
        for i in range(lines.index("frames") + 100, len(lines)):
            words = lines[i].split(" ")
            if len(words) >= 4 and words[-3] == "at" and moved < 60:
                words[-2] = "%g" % (float(words[-2]) + 80)
                lines[i] = " ".join(words)
                moved += 1
        self.assertEqual(moved, 60)
        self.rejected(run, "tampered", replay="\n".join(lines))

    def test_replay_of_another_seed(self):
        run = Run(FAST, "Seedy Sam")
        other = Run(FAST, "Seedy Sam")
        self.rejected(run, "seed", replay=other.replay, score=other.summary["score"], boxes=other.summary["boxes"],
                      height=other.summary["height"])

    def test_replay_of_another_level(self):
        run = Run(FAST, "Level Lou", level=1)
        path = os.path.join(WORK, "level-2-on-level-1-seed.swayreplay")
        summary = play(2, run.token["seed"], path)
        with open(path) as f:
            self.rejected(run, "level", replay=f.read(), score=summary["score"], boxes=summary["boxes"],
                          height=summary["height"])

    def test_another_simulation_version(self):
        run = Run(FAST, "Version Vic")
        lines = [l for l in run.replay.split("\n") if not l.startswith("simulation ")]
        lines.insert(2, "simulation 99")
        self.rejected(run, "simulation version 99", replay="\n".join(lines))

    def test_replay_started_on_another_calendar_day(self):
        run = Run(FAST, "Calendar Cal")
        lines = run.replay.split("\n")
        at = [i for i, l in enumerate(lines) if l.startswith("class DailyTrack.Today ")]
        self.assertEqual(len(at), 1, "the game records the day its run started on")
        day = int(lines[at[0]].split(" ")[2])
        lines[at[0]] = "class DailyTrack.Today %d" % (day - 10)
        self.rejected(run, "calendar day", replay="\n".join(lines))

    def test_no_verifier_for_a_version_is_said_at_start(self):
        status, body = FAST.request("POST", "/v1/runs/start", {"player": "ann", "level": 1, "version": 99})
        self.assertEqual(status, 409)
        self.assertIn("no verifier for simulation version 99", body["reason"])

    def test_replays_that_do_not_parse(self):
        for name, text in [("empty", ""), ("words", "hello world"), ("header only", "swaystack-replay 1\n"),
                           ("binary", "\x00\x01\x02swaystack")]:
            with self.subTest(name):
                run = Run(FAST, "Garbage Gil")
                body = self.rejected(run, "", replay=text)
                self.assertRegex(body["reason"], "parse|empty")

    def test_broken_frames_after_a_good_header(self):
        run = Run(FAST, "Garbage Gil")
        lines = run.replay.split("\n")
        at = lines.index("frames") + 10
        lines[at] = "not a frame"
        self.rejected(run, "parse", replay="\n".join(lines))

    def test_reused_token_counts_once(self):
        run = Run(FAST, "Twice Tina")
        self.assertEqual(run.submit()[0], 202)
        status, body = run.submit()
        self.assertEqual(status, 409)
        self.assertIn("used once", body["reason"])
        self.assertEqual(run.verdict()["status"], "verified")
        self.assertEqual(psql("SELECT runs FROM board WHERE player = 'Twice Tina' AND level = 1"), "1")

    def test_expired_token(self):
        status, token = CHECKED.request("POST", "/v1/runs/start", {"player": "Late Lee", "level": 1})
        self.assertEqual(status, 200)
        # The token lasts 2 s on this server: wait until the database says it is past.
        wait_for("the token to expire",
                 lambda: psql("SELECT expires_at < now() FROM runs WHERE run_id = '%s'" % token["runId"]) == "t",
                 timeout=10)
        status, body = CHECKED.request("POST", "/v1/runs/" + token["runId"],
                                       {"replay": "swaystack-replay 1\n", "score": 1, "boxes": 1, "height": 1})
        self.assertEqual(status, 422)
        self.assertIn("expired", body["reason"])

    def test_run_faster_than_the_wall_clock(self):
        run = Run(CHECKED, "Speedy Sue")
        self.assertEqual(run.submit()[0], 202)
        v = run.verdict()
        self.assertEqual(v["status"], "rejected")
        self.assertIn("game time", v["reason"])


class Hostile(unittest.TestCase):
    def test_bad_bodies(self):
        run_path = "/v1/runs/" + "a" * 32
        cases = [
            ("/v1/runs/start", "not json at all", "not valid JSON"),
            ("/v1/runs/start", "[1,2,3]", "JSON object"),
            ("/v1/runs/start", '{"player": 7, "level": 1}', "player"),
            ("/v1/runs/start", '{"player": "ann", "level": "1; DROP TABLE runs"}', "level"),
            ("/v1/runs/start", '{"player": "ann", "level": 1e99}', "level"),
            ("/v1/runs/start", '{"player": "ann"', "not valid JSON"),
            (run_path, '{"replay": 5, "score": 1, "boxes": 1, "height": 1}', "replay"),
            (run_path, '{"replay": "x", "score": "lots", "boxes": 1, "height": 1}', "score"),
            (run_path, '{"replay": "x", "score": 1, "boxes": -4, "height": 1}', "boxes"),
            ("/v1/runs/start", b"\xff\xfe\x00garbage", "not valid JSON"),
        ]
        for path, body, words in cases:
            with self.subTest(body=body):
                status, answer = FAST.request("POST", path, body)
                self.assertEqual(status, 400, answer)
                self.assertIn(words, answer["reason"])

    def test_oversized_body(self):
        run = Run(FAST, "Big Ben")
        status, answer = run.submit(replay=run.replay + "x" * (1 << 20))
        self.assertEqual(status, 413)
        self.assertIn("larger", answer["reason"])
        # The token is still good for the real replay.
        self.assertEqual(run.submit()[0], 202)
        self.assertEqual(run.verdict()["status"], "verified")

    def test_names_are_stored_as_text_whatever_they_hold(self):
        names = ["Bob'); DROP TABLE--", "x' OR '1'='1", "$1; SELECT 1/0", "名前 ✓"]
        for raw in names:
            with self.subTest(raw):
                run = Run(FAST, raw)
                self.assertEqual(run.submit()[0], 202)
                self.assertEqual(run.verdict()["status"], "verified")
                entries = FAST.request("GET", "/v1/leaderboard?level=1&limit=100")[1]["entries"]
                self.assertIn(raw, [e["player"] for e in entries])
        self.assertEqual(psql("SELECT count(*) FROM pg_tables WHERE tablename IN ('board', 'runs')"), "2")

    def test_names_are_normalised_or_refused(self):
        cases = [("  Spaced   Out  ", 200, "Spaced Out"), ("", 400, "empty"), ("   ", 400, "empty"),
                 ("a" * 21, 400, "longer"), ("bell\x07", 400, "control"), ("rtl\u202eevil", 400, "control")]
        for raw, want, words in cases:
            with self.subTest(raw=raw):
                status, body = FAST.request("POST", "/v1/runs/start", {"player": raw, "level": 1})
                self.assertEqual(status, want, body)
                if want == 200:
                    self.assertEqual(body["player"], words)
                else:
                    self.assertIn(words, body["reason"])

    def test_rate_limit_per_client_behind_a_trusted_proxy(self):
        limited = Server("server-limited", "--rate", "0.01", "--burst", "3", "--trusted-proxy", "127.0.0.1")
        limited.start()
        try:
            # start() used one of 127.0.0.1's own requests; the clients behind the proxy have their own.
            for i in range(3):
                status, _ = limited.request("GET", "/v1/leaderboard", headers={"X-Forwarded-For": "10.0.0.1"})
                self.assertEqual(status, 200, i)
            status, body = limited.request("GET", "/v1/leaderboard", headers={"X-Forwarded-For": "10.0.0.1"})
            self.assertEqual(status, 429)
            self.assertIn("too many requests", body["reason"])
            self.assertGreaterEqual(int(limited.last_headers["Retry-After"]), 1)
            # What the client wrote before the proxy's own entry does not make it someone else.
            status, _ = limited.request("GET", "/v1/leaderboard",
                                        headers={"X-Forwarded-For": "10.9.9.9, 10.0.0.1"})
            self.assertEqual(status, 429)
            status, _ = limited.request("GET", "/v1/leaderboard", headers={"X-Forwarded-For": "10.0.0.2"})
            self.assertEqual(status, 200)
        finally:
            limited.proc.terminate()
            limited.proc.wait()

    def test_slow_client_is_cut_off_and_others_are_served(self):
        s = socket.create_connection(("127.0.0.1", FAST.port))
        s.settimeout(0.3)
        request = b"POST /v1/runs/start HTTP/1.1\r\nHost: x\r\nContent-Length: 40\r\n\r\n" + b"{" * 40
        closed = False
        start = time.monotonic()
        for byte in request:
            try:
                s.sendall(bytes([byte]))
            except OSError:
                closed = True
                break
            # Others are served while this one trickles.
            self.assertEqual(FAST.request("GET", "/v1/health")[0], 200)
            try:
                if s.recv(4096) == b"":
                    closed = True
                    break
            except socket.timeout:
                pass
            except OSError:
                closed = True
                break
            if time.monotonic() - start > 30:
                break
        s.close()
        self.assertTrue(closed, "the server kept a one-byte-at-a-time client past its request deadline")


class Faults(unittest.TestCase):
    """Each stops the shared verifiers and starts fresh ones when it ends."""

    def setUp(self):
        for v in VERIFIERS:
            v.stop()
        VERIFIERS.clear()

    def tearDown(self):
        for v in VERIFIERS:
            v.stop()
        VERIFIERS.clear()
        VERIFIERS.extend([Verifier("v-after-%s-%d" % (self._testMethodName, i)) for i in range(2)])

    def holder(self, name):
        v = Verifier(name, "--hold-before-verdict", "--lease-seconds", "1")
        VERIFIERS.append(v)
        return v

    def test_killed_verifier_loses_its_lease_and_the_run_is_verified_once(self):
        holder = self.holder("holder-kill")
        run = Run(FAST, "Lease Lena")
        self.assertEqual(run.submit()[0], 202)
        wait_for("the holder to play the run", lambda: "holding " + run.id in holder.log())
        holder.proc.kill()
        holder.proc.wait()
        self.assertEqual(run.status()["status"], "queued")
        VERIFIERS.append(Verifier("rescuer"))
        self.assertEqual(run.verdict()["status"], "verified")
        self.assertEqual(psql("SELECT attempts FROM jobs WHERE run_id = '%s'" % run.id), "")
        self.assertEqual(psql("SELECT runs FROM board WHERE player = 'Lease Lena'"), "1")

    def test_a_run_verified_twice_counts_once(self):
        holder = self.holder("holder-late")
        run = Run(FAST, "Double Dora")
        self.assertEqual(run.submit()[0], 202)
        wait_for("the holder to play the run", lambda: "holding " + run.id in holder.log())
        # Its lease runs out; another verifier decides the run...
        other = Verifier("quick")
        VERIFIERS.append(other)
        self.assertEqual(run.verdict()["status"], "verified")
        # ...and then the first one wakes and records its own verdict too.
        holder.proc.send_signal(signal.SIGCONT)
        wait_for("the late verdict", lambda: "already decided " + run.id in holder.log())
        self.assertEqual(psql("SELECT runs FROM board WHERE player = 'Double Dora'"), "1")
        self.assertEqual(psql("SELECT count(*) FROM runs WHERE player = 'Double Dora' AND status = 'verified'"), "1")

    def load(self, runs, during):
        """Submits runs from a thread while `during` runs; returns the ids the server accepted."""
        accepted = []

        def send():
            for r in runs:
                for _ in range(200):
                    status, _ = r.server.try_request("POST", "/v1/runs/" + r.id, r.body())
                    if status == 202 or status == 409:
                        accepted.append(r)
                        break
                    time.sleep(0.05)

        t = threading.Thread(target=send)
        t.start()
        during()
        t.join()
        return accepted

    def test_server_killed_mid_load_loses_no_accepted_run(self):
        VERIFIERS.extend([Verifier("load-a"), Verifier("load-b")])
        runs = [Run(FAST, "Crash Cal %d" % i) for i in range(12)]

        def crash():
            wait_for("some submissions", lambda: int(psql(
                "SELECT count(*) FROM runs WHERE player LIKE 'Crash Cal%' AND status <> 'started'")) >= 3)
            FAST.kill9()
            FAST.start()

        accepted = self.load(runs, crash)
        self.assertEqual(len(accepted), len(runs))
        for r in accepted:
            self.assertEqual(r.verdict()["status"], "verified", r.id)
        self.assertEqual(psql("SELECT sum(runs) FROM board WHERE player LIKE 'Crash Cal%'"), str(len(runs)))

    def test_postgres_restart_mid_load(self):
        VERIFIERS.extend([Verifier("pg-a"), Verifier("pg-b")])
        runs = [Run(FAST, "Restart Rae %d" % i) for i in range(12)]

        def restart():
            wait_for("some submissions", lambda: int(psql(
                "SELECT count(*) FROM runs WHERE player LIKE 'Restart Rae%' AND status <> 'started'")) >= 3)
            cluster("stop")
            # While it is down the server says so, and stays up.
            status, body = FAST.try_request("GET", "/v1/runs/" + runs[0].id)
            self.assertEqual(status, 503, body)
            cluster("start")

        accepted = self.load(runs, restart)
        self.assertEqual(len(accepted), len(runs))
        for r in accepted:
            self.assertEqual(r.verdict()["status"], "verified", r.id)
        self.assertEqual(psql("SELECT sum(runs) FROM board WHERE player LIKE 'Restart Rae%'"), str(len(runs)))
        # Finished jobs do not stay in the queue.
        self.assertEqual(psql("SELECT count(*) FROM jobs"), "0")


class StartState(unittest.TestCase):
    """A run starts from a fresh store at its level; only the player's own switches may differ."""

    def test_the_players_switches_are_taken_and_anything_else_is_refused(self):
        cases = [
            ("sound and haptics off, music on", {"SoundOn": 0, "MusicOn": 1, "HapticsOn": 0, "GhostsOn": 0}, None),
            ("coins carried over", {"CoinsSaved": 5000}, "fresh store"),
            ("a best score carried over", {"SoundOn": 0, "BestScore": 99999}, "fresh store"),
            ("a switch that is neither on nor off", {"SoundOn": 7}, "fresh store"),
        ]
        for name, stored, refused in cases:
            with self.subTest(name):
                run = Run(FAST, "Start Stan", 1, stored=stored)
                status, body = run.submit()
                if status == 202:
                    body = run.verdict()
                if refused is None:
                    self.assertEqual(body["status"], "verified", body)
                    self.assertEqual(body["score"], run.summary["score"])
                else:
                    self.assertEqual(body["status"], "rejected", body)
                    self.assertIn(refused, body["reason"])


class Pruning(unittest.TestCase):
    """Decided runs' replays are cleared once old; a board's best keeps its own."""

    def test_old_decided_replays_go_and_the_boards_best_keeps_its_replay(self):
        player = "Prune Pia"
        runs = [Run(FAST, player, 1), Run(FAST, player, 1)]
        forged = Run(FAST, player, 1)
        for r in runs:
            self.assertEqual(r.submit()[0], 202)
        forged.submit(score=forged.summary["score"] + 1000)
        for r in runs:
            self.assertEqual(r.verdict()["status"], "verified")
        self.assertEqual(forged.verdict()["status"], "rejected")
        best = psql("SELECT run_id FROM board WHERE level = 1 AND player = 'Prune Pia'")
        self.assertIn(best, [r.id for r in runs])
        # A recent run on another level: on level 1 it could beat the old best
        # and take its place on the board, and the old best would rightly go.
        recent = Run(FAST, player, 2)
        self.assertEqual(recent.submit()[0], 202)
        recent.verdict()
        old = [r.id for r in runs + [forged]]
        quoted = lambda ids: ", ".join("'%s'" % i for i in ids)
        # Decided a month ago, as far as the store knows.
        psql("UPDATE runs SET verified_at = now() - interval '30 days', submitted_at = now() - interval '30 days' "
             "WHERE run_id IN (%s)" % quoted(old))
        pruner = Server("server-prune", "--prune-seconds", "1", "--keep-replays-days", "7")
        pruner.start()
        gone = [i for i in old if i != best]
        wait_for("the old replays to be cleared",
                 lambda: psql("SELECT count(*) FROM replays WHERE run_id IN (%s)" % quoted(gone)) == "0")
        self.assertEqual(psql("SELECT count(*) FROM replays WHERE run_id IN (%s)" % quoted([best, recent.id])), "2")
        # The runs themselves stay: their verdicts still read, and the board still shows its best.
        for r in runs + [forged]:
            self.assertIn(r.status()["status"], ("verified", "rejected"))
        entries = FAST.request("GET", "/v1/leaderboard?level=1&limit=100")[1]["entries"]
        self.assertIn(best, [e["runId"] for e in entries])
        pruner.proc.terminate()
        pruner.proc.wait()


class WindowSession(unittest.TestCase):
    """A window playing for the board sends every run of its session, each a fresh game on its own token."""

    def test_every_run_of_a_window_session_is_verified(self):
        if not shutil.which("xvfb-run"):
            self.skipTest("no xvfb-run for a virtual display")
        player = "Window Wes"
        data = tempfile.mkdtemp(prefix="window-", dir=WORK)
        log_path = os.path.join(WORK, "window-session.log")
        decided = lambda: int(psql("SELECT count(*) FROM runs WHERE player = 'Window Wes' "
                                   "AND status IN ('verified', 'rejected')"))
        # With the wall-time check and tokens of the usual life.
        board = Server("server-window")
        board.start()
        with open(log_path, "ab") as log:
            # Its own process group: the virtual display and the game stop together.
            proc = subprocess.Popen(["xvfb-run", "-a", "-s", "-screen 0 720x1280x24", os.path.join(BUILD, "swaystack"),
                                     "--server", "http://127.0.0.1:%d" % board.port, "--player", player,
                                     "--autopilot", "--data-dir", data, "--window", "360x640", "--mute"],
                                    stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        try:
            wait_for("two runs of the window's session to be decided",
                     lambda: decided() >= 2 or proc.poll() is not None, timeout=300)
        finally:
            if proc.poll() is None:
                os.killpg(proc.pid, signal.SIGTERM)
            proc.wait()
        with open(log_path, errors="replace") as f:
            said = f.read()
        if "no display" in said.lower() and decided() == 0:
            self.skipTest("the virtual display could not be opened")
        rows = psql("SELECT status, level, seed, coalesce(reason, '') FROM runs WHERE player = 'Window Wes' "
                    "AND status <> 'started' ORDER BY started_at").splitlines()
        self.assertGreaterEqual(len(rows), 2, said[-2000:])
        runs = [r.split("|") for r in rows]
        for status, level, seed, reason in runs:
            self.assertEqual(status, "verified", (level, seed, reason))
        self.assertEqual(len({r[2] for r in runs}), len(runs), "each run has a seed of its own")
        levels = [int(r[1]) for r in runs]
        self.assertEqual(levels, sorted(levels), "each run starts at the level the one before reached")
        board.proc.terminate()
        board.proc.wait()


if __name__ == "__main__":
    BUILD, SOURCE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
