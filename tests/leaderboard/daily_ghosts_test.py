#!/usr/bin/env python3
"""The day's track on the leaderboard, end to end, on a private cluster of its
own (the leaderboard test's: servers and verifiers started here and removed at
the end): daily tokens carry the day's seed and level, the verifier keeps the
ghost of every verified daily run (the game's own file, byte for byte what the
game writes replaying the run), the ghost endpoint returns the day's best and
the run just above a player's, and the headless game with --server --daily
fetches them and shows them.

  daily_ghosts_test.py BUILD_DIR SOURCE_DIR [unittest arguments]
"""
import json
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import leaderboard_test as lb  # noqa: E402

DAY = "2027-01-04"  # a Monday: a short, easy track
RUNS = {}  # player -> the headless game's summary of their daily run


def game(*args):
    out = subprocess.run([os.path.join(lb.BUILD, "swaystack"), "--headless"] + list(args),
                         capture_output=True, text=True)
    assert out.returncode == 0, (args, out.returncode, out.stderr[-2000:])
    return json.loads(out.stdout.strip().splitlines()[-1])


def daily_for_board(player, pilot):
    return game("--daily", DAY, "--autopilot", pilot, "--server", "http://127.0.0.1:%d" % lb.FAST.port,
                "--player", player)


def ghost_hex(run_id):
    return lb.psql("SELECT encode(body, 'hex') FROM ghosts WHERE run_id = '%s'" % run_id)


def setUpModule():
    lb.setUpModule()
    # Three players' runs of the day, each a different score: Ada's is the day's best.
    for player, pilot in (("Ada", "good"), ("Cy", "human"), ("Bo", "human-slow")):
        RUNS[player] = daily_for_board(player, pilot)


def tearDownModule():
    lb.tearDownModule()


class DailyRuns(unittest.TestCase):
    def test_daily_runs_are_verified_and_ranked_on_the_day(self):
        for player, rank in (("Ada", 1), ("Cy", 2), ("Bo", 3)):
            s = RUNS[player]
            self.assertEqual(s["verdict"], "verified", s)
            self.assertEqual(s["daily"], DAY)
            self.assertEqual(s["rank"], rank, (player, s))
        scores = [RUNS[p]["score"] for p in ("Ada", "Cy", "Bo")]
        self.assertEqual(scores, sorted(set(scores), reverse=True), "the test needs three different scores")
        # They rank on the day's board, not on the level's.
        status, board = lb.FAST.request("GET", "/v1/leaderboard?level=3&limit=100")
        self.assertEqual(status, 200)
        ids = {e["runId"] for e in board["entries"]}
        self.assertFalse(ids & {RUNS[p]["runId"] for p in RUNS}, board)

    def test_a_daily_token_carries_the_days_seed_and_level(self):
        status, token = lb.FAST.request("POST", "/v1/runs/start", {"player": "Seed Sam", "daily": DAY})
        self.assertEqual(status, 200, token)
        self.assertEqual(token["daily"], DAY)
        self.assertEqual(token["level"], 3)
        path = os.path.join(lb.WORK, "local-daily.swayreplay")
        game("--daily", DAY, "--autopilot", "--record", path)
        with open(path) as f:
            seeds = [l.split(" ")[1] for l in f.read().split("\n") if l.startswith("seed ")]
        self.assertEqual(token["seed"], int(seeds[0]))

    def test_bad_daily_dates_are_refused_at_start(self):
        for date in ("2027-02-30", "27-01-04", "yesterday", 20270104):
            status, body = lb.FAST.request("POST", "/v1/runs/start", {"player": "Date Dee", "daily": date})
            self.assertEqual(status, 400, (date, body))
            self.assertIn("daily", body["reason"])


class Ghosts(unittest.TestCase):
    def test_the_verifier_keeps_the_ghost_the_game_writes_replaying_the_run(self):
        run_id = RUNS["Ada"]["runId"]
        stored = ghost_hex(run_id)
        self.assertTrue(stored.startswith("53574159474853"), stored[:32])  # SWAYGHST
        replay = os.path.join(lb.WORK, "ada.swayreplay")
        with open(replay, "w") as f:
            f.write(lb.psql("SELECT body FROM replays WHERE run_id = '%s'" % run_id) + "\n")
        ghost = os.path.join(lb.WORK, "ada.swayghost")
        subprocess.run([os.path.join(lb.BUILD, "swaystack"), "--headless", "--replay", replay, "--ghost-out", ghost,
                        "--ghost-name", "Ada"], check=True, capture_output=True)
        with open(ghost, "rb") as f:
            self.assertEqual(stored, f.read().hex())

    def test_the_endpoint_returns_the_days_best_and_the_run_just_above(self):
        status, j = lb.FAST.request("GET", "/v1/daily/%s/ghosts?player=Bo" % DAY)
        self.assertEqual(status, 200, j)
        self.assertEqual(j["best"]["player"], "Ada")
        self.assertEqual(j["best"]["runId"], RUNS["Ada"]["runId"])
        self.assertEqual(j["best"]["score"], RUNS["Ada"]["score"])
        self.assertEqual(j["above"]["player"], "Cy")
        self.assertEqual(j["above"]["runId"], RUNS["Cy"]["runId"])
        self.assertEqual(j["you"]["score"], RUNS["Bo"]["score"])
        self.assertEqual(bytes.fromhex(ghost_hex(RUNS["Cy"]["runId"])).hex(),
                         __import__("base64").b64decode(j["above"]["ghost"]).hex())
        # The day's best has no one above.
        status, j = lb.FAST.request("GET", "/v1/daily/%s/ghosts?player=Ada" % DAY)
        self.assertEqual((status, j["above"], j["best"]["player"]), (200, None, "Ada"), j)
        # Without a player, the day's best alone; a day nobody played has none.
        status, j = lb.FAST.request("GET", "/v1/daily/%s/ghosts" % DAY)
        self.assertEqual((status, j["best"]["player"], j["above"]), (200, "Ada", None))
        status, j = lb.FAST.request("GET", "/v1/daily/2027-01-05/ghosts")
        self.assertEqual((status, j["best"]), (200, None))

    def test_bad_dates_and_unknown_players_get_clear_errors(self):
        for path, http, words in (("/v1/daily/2027-02-30/ghosts", 400, "date"),
                                  ("/v1/daily/today/ghosts", 400, "date"),
                                  ("/v1/daily/%s/ghosts?player=Nobody%%20Yet" % DAY, 404, "no player"),
                                  ("/v1/daily/%s/ghosts?player=%%01" % DAY, 400, "")):
            status, j = lb.FAST.request("GET", path)
            self.assertEqual(status, http, (path, j))
            self.assertEqual(j["status"], "error", j)
            self.assertIn(words, j["reason"])

    def test_the_game_fetches_and_shows_the_days_best_and_the_run_above(self):
        # Bo races again: the day's best (Ada) and the run just above Bo's best (Cy).
        again = daily_for_board("Bo", "human-slow")
        self.assertEqual(again["verdict"], "verified", again)
        self.assertEqual(sorted(again["ghosts"]), sorted(["THE DAY'S BEST", "Cy"]), again)
        # Ada's best is the day's: one ghost of it, however it is asked for. Racing it changes
        # nothing of the run: the same pilot reaches the same state as on the day's first run.
        top = daily_for_board("Ada", "good")
        self.assertEqual(top["ghosts"], ["THE DAY'S BEST"], top)
        self.assertEqual((top["stateHash"], top["score"]), (RUNS["Ada"]["stateHash"], RUNS["Ada"]["score"]))
        self.assertEqual(top["verdict"], "verified", top)
        # Without a board the daily run shows none of them.
        alone = game("--daily", DAY, "--autopilot", "human-slow")
        self.assertEqual(alone["ghosts"], [], alone)

    def test_a_ghost_of_another_track_is_not_shown(self):
        day = "2027-01-11"
        def race(player, pilot):
            return game("--daily", day, "--autopilot", pilot, "--server", "http://127.0.0.1:%d" % lb.FAST.port,
                        "--player", player)
        self.assertEqual(race("Eve", "good")["verdict"], "verified")
        self.assertEqual(race("Finn", "human")["ghosts"], ["THE DAY'S BEST"])
        # The board now hands out, for this day, a ghost run on another day's track.
        lb.psql("UPDATE ghosts SET body = (SELECT body FROM ghosts WHERE run_id = '%s') WHERE run_id IN "
                "(SELECT run_id FROM runs WHERE daily_day = '%s')" % (RUNS["Ada"]["runId"], day))
        again = race("Finn", "human")
        self.assertEqual(again["ghosts"], [], again)
        self.assertEqual(again["verdict"], "verified", again)

    def test_a_rejected_run_has_no_ghost(self):
        status, token = lb.FAST.request("POST", "/v1/runs/start", {"player": "Forger Fay", "daily": DAY})
        self.assertEqual(status, 200, token)
        path = os.path.join(lb.WORK, "forged-daily.swayreplay")
        s = game("--daily", DAY, "--autopilot", "--record", path)
        with open(path) as f:
            replay = f.read()
        status, _ = lb.FAST.request("POST", "/v1/runs/" + token["runId"],
                                    {"replay": replay, "score": s["score"] + 1000, "boxes": s["boxes"],
                                     "height": s["height"]})
        self.assertEqual(status, 202)
        verdict = lb.wait_for("the forged run's verdict", lambda: (lambda st: st if st["status"] != "queued" else None)(
            lb.FAST.request("GET", "/v1/runs/" + token["runId"])[1]))
        self.assertEqual(verdict["status"], "rejected", verdict)
        self.assertEqual(lb.psql("SELECT count(*) FROM ghosts WHERE run_id = '%s'" % token["runId"]), "0")
        status, j = lb.FAST.request("GET", "/v1/daily/%s/ghosts?player=Forger%%20Fay" % DAY)
        self.assertEqual((status, j["you"]), (200, None), j)

    def test_a_run_that_did_not_finish_is_verified_without_a_ghost(self):
        over = daily_for_board("Random Rob", "random")
        self.assertEqual((over["result"], over["verdict"]), ("game over", "verified"), over)
        self.assertEqual(lb.psql("SELECT count(*) FROM ghosts WHERE run_id = '%s'" % over["runId"]), "0")


if __name__ == "__main__":
    lb.BUILD, lb.SOURCE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
