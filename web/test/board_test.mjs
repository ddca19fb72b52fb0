// The browser build playing for the leaderboard, end to end: a private
// PostgreSQL cluster (scripts/pg-cluster.sh), the leaderboard server (which
// answers this page's origin only) and a verifier, all started here and
// removed at the end; the built page served on 127.0.0.1 and played in
// headless Chromium with ?server=URL&player=NAME and the autopilot.
//  1. The visit asks for a token, plays the board's seed, sends the run in the
//     background; the verifier plays it again: the run is on the board,
//     verified, with the re-simulated score, and the result screen shows its rank.
//  2. The next try starts as a new visit with a token of its own; the server
//     goes down during that run: the run waits in the browser's storage, the
//     game plays on, and the next visit (the server back) sends it: verified too.
//
//   node board_test.mjs WEB_BUILD_DIR NATIVE_BUILD_DIR SOURCE_DIR [SCREENSHOT_DIR]
//
// NATIVE_BUILD_DIR holds swaystack-server and swaystack-verifier. Every wait is
// on an event (the page's state, the board's answers), never on wall time.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import net from "node:net";
import { spawn, execFileSync } from "node:child_process";
import { launchChromium, serve } from "./page_server.mjs";

const webDir = path.resolve(process.argv[2] || "build/web");
const nativeDir = path.resolve(process.argv[3] || "build/ci");
const sourceDir = path.resolve(process.argv[4] || ".");
// Where the picture of the result screen with its rank goes (board-rank.png), if anywhere.
const shotDir = process.argv[5] ? path.resolve(process.argv[5]) : "";
const kWaitMs = 240000;  // the longest any one awaited event may take (a level played in software)

let failures = 0;
function check(ok, what, detail = "") {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}${detail ? " — " + detail : ""}`);
  if (!ok) failures++;
  return ok;
}

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.listen(0, "127.0.0.1", () => {
      const port = s.address().port;
      s.close(() => resolve(port));
    });
    s.on("error", reject);
  });
}

async function waitFor(what, probe, timeoutMs = kWaitMs) {
  const start = Date.now();
  let last = null;
  while (Date.now() - start < timeoutMs) {
    try {
      last = await probe();
    } catch (e) {
      last = e.message;
    }
    if (last && last.ok) return last.value;
    await new Promise((r) => setTimeout(r, 200));
  }
  throw new Error(`timed out waiting for ${what}; last ${JSON.stringify(last)}`);
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), "swaystack-web-board-"));
// As root the cluster runs as another user, who has to reach it.
fs.chmodSync(work, 0o711);
const cluster = path.join(work, "cluster");
const env = { ...process.env, PGPASSFILE: path.join(cluster, "pgpass") };
const pgCluster = (...args) => execFileSync(path.join(sourceDir, "scripts", "pg-cluster.sh"), args, { env, encoding: "utf8" });
const procs = [];

function start(name, program, args) {
  const log = fs.openSync(path.join(work, name + ".log"), "a");
  const p = spawn(path.join(nativeDir, program), args, { env, stdio: ["ignore", log, log] });
  procs.push(p);
  return p;
}

function stop(p) {
  return new Promise((resolve) => {
    if (p.exitCode !== null || p.signalCode !== null) return resolve();
    p.once("exit", () => resolve());
    p.kill("SIGTERM");
  });
}

let serverUrl = "", serverPort = 0, conninfo = "", pageOrigin = "";
let server = null;
async function startServer() {
  server = start("server", "swaystack-server", ["--db", conninfo, "--migrate", "--port", String(serverPort),
                                                "--origin", pageOrigin, "--rate", "100000", "--burst", "100000"]);
  await waitFor("the server to answer", async () => ({ ok: (await fetch(serverUrl + "/v1/health")).status === 200 }), 60000);
}

async function board(pathAndQuery) {
  const r = await fetch(serverUrl + pathAndQuery);
  return { status: r.status, body: await r.json() };
}

const pages = await serve(webDir);
const base = `http://127.0.0.1:${pages.address().port}/`;
pageOrigin = `http://127.0.0.1:${pages.address().port}`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "swaystack-chromium-"));
let browser = null;
const errors = [];
try {
  pgCluster("init", cluster, String(await freePort()));
  pgCluster("start", cluster);
  conninfo = pgCluster("conninfo", cluster).trim();
  serverPort = await freePort();
  serverUrl = `http://127.0.0.1:${serverPort}`;
  await startServer();
  start("verifier", "swaystack-verifier", ["--db", conninfo, "--name", "web-v1"]);

  browser = await launchChromium(profile);
  const page = await browser.newPage();
  const cdp = await page.createCDPSession();
  page.on("pageerror", (e) => errors.push(String(e)));
  page.on("console", (m) => {
    // A request to a board that is down is the browser's console error, and expected here; so is
    // the browser holding back the game's vibrations before a real touch (the autopilot plays).
    if (m.type() === "error" && !/Failed to load resource|ERR_CONNECTION_REFUSED|Blocked call to navigator\.vibrate/.test(m.text()))
      errors.push(m.text());
    if (process.env.SWAYSTACK_TEST_VERBOSE) console.log(`page: ${m.text()}`);
  });
  // A small phone: the software renderer draws these frames quickly.
  await page.setViewport({ width: 180, height: 320, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
  const inPage = async (expression) => {
    const r = await cdp.send("Runtime.evaluate", { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.exception?.description || r.exceptionDetails.text}`);
    return r.result.value;
  };
  const state = () => inPage("(window.swaystack && window.swaystack.ready) ? " +
                             "Object.assign(window.swaystack.state(), {board: window.swaystack.board()}) : null");
  const pageWhen = (what, predicate, timeoutMs) =>
    waitFor(what, async () => { const s = await state(); return { ok: s && predicate(s), value: s }; }, timeoutMs);
  const verdictOf = (runId) => waitFor(`the verdict of ${runId}`, async () => {
    const a = await board("/v1/runs/" + runId);
    return { ok: a.status === 200 && a.body.status !== "queued", value: a.body };
  });

  // 1. A visit set to play for the board, the autopilot at the finger.
  const player = "Web Wanda";
  const query = `?server=${encodeURIComponent(serverUrl)}&player=${encodeURIComponent(player)}&autopilot=1&level=1`;
  // The player has switched the sound off before: the board's runs keep it off.
  await page.goto(base, { waitUntil: "load" });
  await inPage('window.localStorage.setItem("swaystack:SoundOn", "0")');
  await page.goto(base + query, { waitUntil: "load" });
  let s = await pageWhen("the board's token and the run", (st) => st.board.runId && st.screen === "run");
  const firstRun = s.board.runId;
  check(/^[0-9a-f]{32}$/.test(firstRun) && s.statusLine === `leaderboard: playing for ${player}` && !s.persistent,
        "the visit plays on the board's token, from a fresh store", `run ${firstRun}, "${s.statusLine}"`);
  check(s.soundOn === false && s.coins === 0, "the fresh store holds the player's own switches, and nothing else of theirs",
        `sound ${s.soundOn ? "on" : "off"}, ${s.coins} coins`);
  s = await pageWhen("the run's rank on the result screen",
                     (st) => /^leaderboard: rank \d+$/.test(st.statusLine) && (st.screen === "finish" || st.screen === "game over"));
  check(true, "the result screen shows the run's rank", `"${s.statusLine}" on the ${s.screen} screen`);
  const firstEnd = s.screen;
  if (shotDir) fs.writeFileSync(path.join(shotDir, "board-rank.png"), Buffer.from(await page.screenshot({ type: "png" })));
  const first = await verdictOf(firstRun);
  check(first.status === "verified" && first.score > 0, "the verifier played the page's run again and verified it",
        JSON.stringify(first));
  check(s.statusLine === `leaderboard: rank ${first.rank}`, "the rank shown is the board's", `board rank ${first.rank}`);
  {
    const level1 = await board("/v1/leaderboard?level=1&limit=100");
    const mine = level1.body.entries.filter((e) => e.runId === firstRun);
    check(mine.length === 1 && mine[0].player === player && mine[0].score === first.score,
          "the run is on the level's board under the player's name with the re-simulated score", JSON.stringify(mine));
    check(s.board.waiting.length === 0, "nothing is left waiting in the browser's storage", JSON.stringify(s.board.waiting));
    const kept = await inPage('window.localStorage.getItem("swaystack-board:setting")');
    check(kept === JSON.stringify({ server: serverUrl, player }), "the page keeps the board's setting", kept);
  }

  // 2. The next try is a new visit with its own token; the board goes down during its run.
  s = await pageWhen("the continue control", (st) => st.continueAt);
  // Not waited on: the tap's press reloads the page, and the lift may never be answered.
  page.touchscreen.tap(s.continueAt.x, s.continueAt.y).catch(() => {});
  s = await pageWhen("the next visit's token", (st) => st.board.runId && st.board.runId !== firstRun && st.screen === "run");
  const secondRun = s.board.runId;
  const url = await inPage("window.location.search");
  check(!/[?&]level=/.test(url), "the next try is a new visit on a token of its own, at the stored level",
        `run ${secondRun}, address ${url}`);
  await stop(server);
  s = await pageWhen("the run to wait in the browser's storage", (st) =>
    st.board.waiting.some((w) => w.runId === secondRun && !w.taken) && /^leaderboard: waiting to send/.test(st.statusLine));
  check(true, "a run the board cannot take waits in the browser's storage", `"${s.statusLine}"`);
  const framesThen = s.frames;
  s = await pageWhen("frames while the board is down", (st) => st.frames > framesThen + 30);
  check(true, "the game plays on while the board is down", `${s.frames - framesThen} more frames`);

  // The page closes; the board comes back; the next visit sends what waited.
  await page.goto("about:blank");
  await startServer();
  await page.goto(base, { waitUntil: "load" });
  s = await pageWhen("the waiting run's rank", (st) => /^leaderboard: rank \d+$/.test(st.statusLine) && st.board.waiting.length === 0);
  const second = await verdictOf(secondRun);
  check(second.status === "verified" && s.statusLine === `leaderboard: rank ${second.rank}`,
        "the next visit sends the run that waited: verified, its rank shown", `${JSON.stringify(second)}, "${s.statusLine}"`);
  {
    // Each on its level's board (a won first run moved the player's level on), once.
    const mine = [];
    for (const level of new Set([first.level, second.level])) {
      const entries = (await board(`/v1/leaderboard?level=${level}&limit=100`)).body.entries;
      mine.push(...entries.filter((e) => e.player === player).map((e) => e.runId));
    }
    check(JSON.stringify(mine.sort()) === JSON.stringify([firstRun, secondRun].sort()), "both runs are on the board, once each",
          JSON.stringify(mine));
    check(second.level === (firstEnd === "finish" ? first.level + 1 : first.level),
          "the next run plays at the level the last one reached", `the first ended on ${firstEnd} at level ${first.level}, the next at ${second.level}`);
  }
  check(errors.length === 0, "no errors on the page", errors.join(" | "));
} catch (e) {
  check(false, "the browser's leaderboard test ran to the end", e.stack || e.message);
} finally {
  if (browser) await browser.close();
  pages.close();
  for (const p of procs) await stop(p);
  try {
    if (fs.existsSync(path.join(cluster, "data", "postmaster.pid"))) pgCluster("stop", cluster);
  } catch (e) {
    console.log(`the cluster would not stop: ${e.message}`);
  }
  if (failures && process.env.SWAYSTACK_KEEP_TEST_DIR) console.log(`kept ${work}`);
  else fs.rmSync(work, { recursive: true, force: true });
  fs.rmSync(profile, { recursive: true, force: true });
}
console.log(failures ? `browser leaderboard test: ${failures} check(s) failed` : "browser leaderboard test: every check passed");
process.exit(failures ? 1 : 0);
