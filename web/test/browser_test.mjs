// Plays the browser build in headless Chromium, as a phone would: waits for the
// menu, checks that the canvas shows the game (not a blank page), taps to
// start, drags to steer, checks that the run goes on, reloads and checks that
// the stored level is still there; last, lets the autopilot play for a picture
// of a run, and hides and shows the page during it (pause). Screenshots: menu.png, steer.png
// (after the drag), run.png (the autopilot's run); the page's export of that
// run's replay: exported.swayreplay.
//
// Sound: the browser holds it until the first gesture; then the run is heard
// (the level the game sent to Web Audio, and what a listener on its node
// hears), it waits while the game is paused or the page hidden, and a muted
// visit (?mute=1) or the menu's sound switch turned off give silence; the
// music switch turned on plays the music. The page is served cross-origin
// isolated (an audio worklet plays), and once without (a script processor);
// a browser without Web Audio plays on silent.
//
// Render quality: chosen from the frame times on a real-time page, starting
// where the last visit settled, fixed by the stored RenderQuality, the top
// level on a fixed-step page.
//
//   node browser_test.mjs BUILD_DIR [SCREENSHOT_DIR]
//
// Chromium is the one on PATH, or SWAYSTACK_CHROMIUM. It renders WebGL2 in
// software (SwiftShader), so the checks wait on the game's own state, which the
// page exposes as window.swaystack.state(), and never on wall-clock guesses.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { launchChromium, serve } from "./page_server.mjs";

const buildDir = path.resolve(process.argv[2] || "build/web");
const shotDir = path.resolve(process.argv[3] || path.join(buildDir, "..", "web-test"));
fs.mkdirSync(shotDir, { recursive: true });

// Decodes the 8-bit RGB/RGBA PNGs Chromium writes into {width, height, rgba}.
function decodePng(buf) {
  let pos = 8, width = 0, height = 0, colorType = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos), type = buf.toString("ascii", pos + 4, pos + 8);
    const body = buf.subarray(pos + 8, pos + 8 + len);
    if (type === "IHDR") {
      width = body.readUInt32BE(0); height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error("unexpected PNG format");
      colorType = body[9];
    } else if (type === "IDAT") idat.push(body);
    pos += 12 + len;
  }
  const bpp = colorType === 6 ? 4 : colorType === 2 ? 3 : 0;
  if (!bpp) throw new Error(`unexpected PNG colour type ${colorType}`);
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * bpp, out = Buffer.alloc(width * height * 4), row = Buffer.alloc(stride);
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const f = raw[y * (stride + 1)], src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= bpp ? row[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
      let v = src[i];
      if (f === 1) v += a;
      else if (f === 2) v += b;
      else if (f === 3) v += (a + b) >> 1;
      else if (f === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      row[i] = v & 255;
    }
    for (let x = 0; x < width; x++) {
      out[(y * width + x) * 4] = row[x * bpp];
      out[(y * width + x) * 4 + 1] = row[x * bpp + 1];
      out[(y * width + x) * 4 + 2] = row[x * bpp + 2];
      out[(y * width + x) * 4 + 3] = bpp === 4 ? row[x * bpp + 3] : 255;
    }
    prev = Buffer.from(row);
  }
  return { width, height, rgba: out };
}

// How much of the picture is the game: distinct colours (quantised) and the
// share of pixels that differ from the most common colour.
function pictureStats(png) {
  const counts = new Map();
  for (let i = 0; i < png.rgba.length; i += 4) {
    const key = (png.rgba[i] >> 3) << 10 | (png.rgba[i + 1] >> 3) << 5 | (png.rgba[i + 2] >> 3);
    counts.set(key, (counts.get(key) || 0) + 1);
  }
  const top = Math.max(...counts.values());
  return { colours: counts.size, varied: 1 - top / (png.width * png.height) };
}

// The sound the game sends starts with a pick-up at full level: the clip's
// peak 0.5, times the cue's gain 0.9, times the mixer's master gain 0.8.
const kPickUpPeak = 0.5 * 0.9 * 0.8;

let failures = 0;
function check(ok, what, detail = "") {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}${detail ? " — " + detail : ""}`);
  if (!ok) failures++;
  return ok;
}

// Runs `expression` in the page and returns its value. Not as puppeteer's
// evaluate does, which counts as a gesture of the user's (and so would let the
// page play sound): the checks of the sound depend on the gestures being the
// test's taps and keys only.
let cdp = null;
async function inPage(expression) {
  const r = await cdp.send("Runtime.evaluate", { expression, returnByValue: true, awaitPromise: true, userGesture: false });
  if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.exception?.description || r.exceptionDetails.text}`);
  return r.result.value;
}

async function waitFor(page, what, predicate, timeoutMs = 60000) {
  const start = Date.now();
  let last = null;
  while (Date.now() - start < timeoutMs) {
    last = await inPage("(window.swaystack && window.swaystack.ready) ? window.swaystack.state() : null");
    if (last && predicate(last)) return last;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`timed out waiting for ${what}; last state ${JSON.stringify(last)}`);
}

// Cue lines the game wrote to the console since `from` (an index into `lines`).
function cues(lines, from, name) {
  return lines.slice(from).filter((t) => t.includes(`sound: ${name} `));
}

// A listener on the game's audio node: an audio worklet that sees every
// sample on the browser's audio thread and posts the loudest so far, so a busy
// page misses nothing of what it heard. window.heardPeak holds it.
async function listen() {
  await inPage(`(async () => {
    await Module.audioReady;
    const ctx = Module.audioContext;
    const code = 'registerProcessor("peak-tap", class extends AudioWorkletProcessor {' +
      ' constructor() { super(); this.peak = 0; }' +
      ' process(inputs) { let p = this.peak; for (const ch of inputs[0] || []) for (const v of ch) p = Math.max(p, Math.abs(v));' +
      ' if (p > this.peak) { this.peak = p; this.port.postMessage(p); } return true; } });';
    await ctx.audioWorklet.addModule(URL.createObjectURL(new Blob([code], { type: "text/javascript" })));
    const tap = new AudioWorkletNode(ctx, "peak-tap", { numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [1] });
    window.heardPeak = 0;
    tap.port.onmessage = (e) => { window.heardPeak = Math.max(window.heardPeak, e.data); };
    // Pulled by the device through a silent gain, so it runs whatever the browser's rules for unheard nodes.
    const mute = ctx.createGain();
    mute.gain.value = 0;
    Module.audioNode.connect(tap);
    tap.connect(mute);
    mute.connect(ctx.destination);
  })()`);
}

async function shot(page, name) {
  const file = path.join(shotDir, name);
  const buf = Buffer.from(await page.screenshot({ type: "png" }));
  fs.writeFileSync(file, buf);
  return { file, stats: pictureStats(decodePng(buf)) };
}

const server = await serve(buildDir);
const base = `http://127.0.0.1:${server.address().port}/`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "swaystack-chromium-"));
const browser = await launchChromium(profile);
const errors = [];
const consoleLines = [];
try {
  const page = await browser.newPage();
  cdp = await page.createCDPSession();
  page.on("pageerror", (e) => errors.push(String(e)));
  page.on("console", (m) => {
    if (m.type() === "error") errors.push(m.text());
    consoleLines.push(m.text());
    if (process.env.SWAYSTACK_TEST_VERBOSE) console.log(`page: ${m.text()}`);
  });
  // A phone held upright: 390 x 844 CSS pixels at a device pixel ratio of 2.
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true });

  // A fresh browser plays level 1 and says its storage works.
  await page.goto(base, { waitUntil: "load" });
  let s = await waitFor(page, "the menu", (st) => st.screen === "menu" && st.frames > 30);
  check(s.level === 1, "a first visit starts at level 1", `level ${s.level}`);
  check(s.persistent, "the browser's storage is in use");
  check(s.width === 780 && s.height === 1688, "the canvas is backed at the device pixel ratio",
        `${s.width} x ${s.height}`);
  check(s.audio && s.audio.open && s.audio.context === "suspended" && s.audio.sent === 0,
        "before any gesture the browser holds the sound", JSON.stringify(s.audio));

  // Render quality: a first visit starts at the cheapest level (0) and the
  // governor judges windows of frames from there: it steps up after windows
  // well inside the display's pace, and holds where the median frame takes
  // more than 108% of it, as a software renderer's 780 x 1688 frames here do.
  const qualityChanges = () => consoleLines.filter((t) => t.includes("render: quality level"));
  check(qualityChanges().length > 0 || s.quality === 0, "a first visit starts at render quality level 0",
        `level ${s.quality}`);
  s = await waitFor(page, "the automatic quality choice", (st) => st.frameLoad > 0, 90000);
  {
    const changes = qualityChanges();
    const first = /quality level (\d) of 6 \(a median frame took (\d+)%/.exec(changes[0] || "");
    const judged = first ? Number(first[1]) > 0 || Number(first[2]) > 108 : s.quality === 0;
    check(s.qualityAuto && judged, "the page picks its render quality from its frame times",
          `${changes[0] || "no change"}; now level ${s.quality}, a median frame at ${(s.frameLoad * 100).toFixed(0)}% of the pace`);
  }
  // Where it settled is kept, and the next visit starts there (before its
  // first judgement, 30 frames of warm-up and a window of 12).
  await page.goto(base, { waitUntil: "load" });
  s = await waitFor(page, "the next visit's first frames", (st) => st.frames > 0);
  {
    const kept = await inPage('window.localStorage.getItem("swaystack:RenderQualitySettled")');
    const named = ["0", ...qualityChanges().map((t) => /quality level (\d)/.exec(t)[1])];
    check(kept !== null && named.includes(kept), "the level the page settled at is kept",
          `kept ${kept}; the levels it held: ${named.join(", ")}`);
    check(s.frames > 30 || s.quality === Number(kept), "the next visit starts where the last one settled",
          `level ${s.quality} at frame ${s.frames}, kept ${kept}`);
  }
  // A level kept in the stored setting RenderQuality holds however slow the frames are.
  await inPage('window.localStorage.setItem("swaystack:RenderQuality", "3")');
  await page.goto(base, { waitUntil: "load" });
  s = await waitFor(page, "frames judged at the stored level", (st) => st.frames > 30 + 12 * 3);
  check(!s.qualityAuto && s.quality === 3, "the stored render quality is kept",
        `level ${s.quality}, ${s.qualityAuto ? "automatic" : "fixed"}, a median frame at ${(s.frameLoad * 100).toFixed(0)}% of the pace`);
  await inPage('window.localStorage.removeItem("swaystack:RenderQuality")');

  // ?level=3 stores the level before the scene loads, as --level does on the desktop.
  // From here on the game steps 1/60 s per drawn frame (?fixedstep=1): the
  // software renderer draws a few frames a second on a busy machine, and in
  // real time the run would have crashed into a wall before a drag was done.
  await page.goto(base + "?level=3&seed=7&fixedstep=1", { waitUntil: "load" });
  s = await waitFor(page, "the menu at level 3", (st) => st.screen === "menu" && st.frames > 30);
  check(s.level === 3, "the level asked for in the address is stored", `level ${s.level}`);
  check(s.quality === 6 && !s.qualityAuto, "a fixed-step page draws at the top level, for pictures like the desktop's",
        `level ${s.quality}`);
  const menu = await shot(page, "menu.png");
  check(menu.stats.colours > 40 && menu.stats.varied > 0.2, "the menu is drawn (not a blank canvas)",
        `${menu.stats.colours} colours, ${(menu.stats.varied * 100).toFixed(0)}% off the main colour, ${menu.file}`);

  // Tap to start.
  await page.touchscreen.tap(195, 600);
  s = await waitFor(page, "the run to start", (st) => st.running && st.screen === "run");
  check(s.running, "a tap starts the run");
  s = await waitFor(page, "the sound to start", (st) => st.audio.context === "running" && st.audio.sent > 0, 30000);
  check(s.audio.context === "running", "the tap lets the page play sound", `${s.audio.sent} frames sent`);
  check(s.audio.path === "worklet", "a cross-origin isolated page plays through an audio worklet", s.audio.path);
  const z0 = s.playerZ, x0 = s.playerX;

  // Drag sideways with one finger: the character follows the finger's movement.
  await page.touchscreen.touchStart(195, 600);
  for (let i = 1; i <= 12; i++) {
    await page.touchscreen.touchMove(195 + i * 6, 600);
    await new Promise((r) => setTimeout(r, 30));
  }
  s = await waitFor(page, "the drag to steer", (st) => st.dragging && Math.abs(st.playerX - x0) > 0.3, 30000);
  check(s.dragging && Math.abs(s.playerX - x0) > 0.3, "a drag steers the character",
        `x ${x0.toFixed(2)} -> ${s.playerX.toFixed(2)}`);
  // Back to the middle before letting go, away from the track's edge.
  for (let i = 11; i >= 0; i--) {
    await page.touchscreen.touchMove(195 + i * 6, 600);
    await new Promise((r) => setTimeout(r, 30));
  }
  await page.touchscreen.touchEnd();
  s = await waitFor(page, "the run to advance", (st) => st.playerZ > z0 + 5, 30000);
  check(s.playerZ > z0 + 5, "the run advances down the track", `z ${z0.toFixed(1)} -> ${s.playerZ.toFixed(1)}`);
  // Esc pauses: the page goes on sending blocks, silent ones, and the mix waits.
  await page.keyboard.press("Escape");
  const held = await waitFor(page, "the pause", (st) => st.paused && st.audio.held, 10000);
  s = await waitFor(page, "blocks sent while paused", (st) => st.audio.sent >= held.audio.sent + 8192, 30000);
  check(s.audio.mixed === held.audio.mixed, "the sound waits while the game is paused",
        `mixed ${held.audio.mixed} -> ${s.audio.mixed} while ${s.audio.sent - held.audio.sent} frames were sent`);
  await page.keyboard.press("Escape");
  s = await waitFor(page, "the sound to go on", (st) => !st.paused && st.audio.mixed > held.audio.mixed, 30000);
  check(!s.audio.held && s.audio.mixed > held.audio.mixed, "the sound goes on with the game",
        `mixed ${held.audio.mixed} -> ${s.audio.mixed}`);
  const steer = await shot(page, "steer.png");
  check(steer.stats.colours > 40 && steer.stats.varied > 0.2, "the run is drawn",
        `${steer.stats.colours} colours, ${steer.file}`);

  // A reload without the address's level keeps the stored one.
  await page.goto(base, { waitUntil: "load" });
  s = await waitFor(page, "the menu after a reload", (st) => st.screen === "menu" && st.frames > 10);
  check(s.level === 3, "the stored level survives a reload", `level ${s.level}`);
  const stored = await inPage('window.localStorage.getItem("swaystack:CurrentLevel")');
  check(stored === "3", "the level is kept in the browser's storage", `swaystack:CurrentLevel = ${stored}`);

  // A run as the desktop's autopilot plays it in its screenshot runs (the same
  // seed, 1/60 s per frame however slowly the software renderer draws), for a
  // picture of the game in full swing: it presses start and steers by itself.
  // Drawn at one device pixel per CSS pixel: each frame costs a quarter in software.
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
  // A key pressed on the page is the gesture that lets it play sound; the
  // game does nothing with this one.
  const startHeard = async (url) => {
    await page.goto(base + url, { waitUntil: "load" });
    await waitFor(page, "the page", (st) => st.frames > 2);
    // Counted from the new page's first frames: the page before may still have
    // logged cues while it was being left.
    const from = consoleLines.length;
    await page.keyboard.press("KeyA");
    await waitFor(page, "the sound to start", (st) => st.audio.context === "running", 30000);
    await listen();
    await inPage("window.swaystack.markAudio()");
    return from;
  };
  let from = await startHeard("?autopilot=1&seed=7&fixedstep=1");
  s = await waitFor(page, "the autopilot's run", (st) => st.screen === "run" && st.playerZ > 60, 180000);
  const run = await shot(page, "run.png");
  check(run.stats.colours > 40 && run.stats.varied > 0.2, "the autopilot's run is drawn",
        `${s.boxes} boxes at z ${s.playerZ.toFixed(0)}, ${run.stats.colours} colours, ${run.file}`);
  {
    // The page hands out the replay of the visit so far ("Save last run"); the
    // desktop game verifies it (scripts/replay-cross-check.sh plays exported.swayreplay).
    const text = await inPage("window.swaystack.lastRun()");
    const exported = path.join(shotDir, "exported.swayreplay");
    fs.writeFileSync(exported, text || "");
    check(typeof text === "string" && text.startsWith("swaystack-replay ") && /\nsimulation \d+\n/.test(text) &&
          /\nend \d+ [0-9a-f]{16} /.test(text),
          "the page exports the replay of its run", `${(text || "").length} bytes in ${exported}`);
    const link = await inPage('getComputedStyle(document.getElementById("save-run")).display');
    check(link !== "none", "the page shows its \"Save last run\" link", `display ${link}`);
  }
  {
    const pickUps = cues(consoleLines, from, "box picked up");
    const heard = await inPage("window.heardPeak");
    check(pickUps.length > 0 && pickUps.every((t) => !t.endsWith(" silent")), "the run's pick-ups are played",
          `${pickUps.length} pick-ups`);
    check(s.audio.peak >= kPickUpPeak * 0.99 && s.audio.peak <= 0.89 && s.audio.rms > 0.01,
          "the run's sound reaches Web Audio at its level (a pick-up 0.36, never past the limiter's 0.89)",
          `peak ${s.audio.peak.toFixed(3)}, rms ${s.audio.rms.toFixed(4)} over ${s.audio.measured} frames`);
    // The browser resamples the worklet's output to the device's rate, and an
    // interpolated curve may overshoot its samples' peak by a little.
    check(heard >= kPickUpPeak * 0.99 && heard <= s.audio.peak * 1.02 + 1e-3,
          "a listener on the game's audio node hears it",
          `heard peak ${heard.toFixed(3)}; the worklet's lead ${s.audio.lead} frames, short in ${s.audio.dry} of its 128-frame steps`);
  }

  // Hiding the page pauses the run (the page still draws, the game stands
  // still); showing it again resumes. The autopilot's run is the same on
  // every machine, so it is still going here.
  const setHidden = (hidden) => inPage(`(() => {
    Object.defineProperty(document, "hidden", { value: ${hidden}, configurable: true });
    Object.defineProperty(document, "visibilityState", { value: "${hidden ? "hidden" : "visible"}", configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
  })()`);
  await setHidden(true);
  const hidden = await waitFor(page, "the pause", (st) => st.paused && st.audio.context === "suspended", 10000);
  s = await waitFor(page, "frames drawn while paused", (st) => st.frames >= hidden.frames + 5, 60000);
  check(s.paused && s.running && s.playerZ === hidden.playerZ, "a hidden page pauses the run",
        `z ${hidden.playerZ.toFixed(2)} -> ${s.playerZ.toFixed(2)} over ${s.frames - hidden.frames} frames`);
  check(s.audio.context === "suspended" && s.audio.mixed === hidden.audio.mixed, "a hidden page stops the sound",
        `context ${s.audio.context}, mixed ${hidden.audio.mixed} -> ${s.audio.mixed}`);
  await setHidden(false);
  // As on a phone, the run waits for a tap after the page comes back.
  const shown = await waitFor(page, "frames drawn after showing the page", (st) => st.frames >= s.frames + 5, 60000);
  check(shown.paused && shown.playerZ === hidden.playerZ, "showing the page again keeps the run paused until a tap",
        `paused ${shown.paused}, z ${hidden.playerZ.toFixed(2)} -> ${shown.playerZ.toFixed(2)}`);
  await page.touchscreen.tap(195, 500);
  s = await waitFor(page, "the run to resume", (st) => !st.paused && st.playerZ > hidden.playerZ, 30000);
  check(!s.paused && s.playerZ > hidden.playerZ, "a tap after showing the page resumes the run",
        `z ${hidden.playerZ.toFixed(2)} -> ${s.playerZ.toFixed(2)}`);
  s = await waitFor(page, "the sound to resume", (st) => st.audio.context === "running" &&
                    st.audio.mixed > hidden.audio.mixed, 30000);
  check(s.audio.context === "running", "showing the page again resumes the sound",
        `mixed ${hidden.audio.mixed} -> ${s.audio.mixed}`);

  // Silence: the same run muted for the visit, and with the menu's sound
  // switch turned off (kept in the browser's storage). The cues still come,
  // marked silent, and blocks still go out; every sample of them is 0.
  const silentCases = [
    { name: "a muted visit (?mute=1)", url: "?autopilot=1&seed=7&fixedstep=1&mute=1" },
    { name: "the menu's sound switch off", url: "?autopilot=1&seed=7&fixedstep=1", switchOff: true },
  ];
  for (const c of silentCases) {
    if (c.switchOff) {
      await page.goto(base + "?seed=7&fixedstep=1", { waitUntil: "load" });
      s = await waitFor(page, "the menu's sound switch", (st) => st.screen === "menu" && st.switches.SoundOn && st.frames > 10);
      await page.touchscreen.tap(s.switches.SoundOn.x, s.switches.SoundOn.y);
      s = await waitFor(page, "the sound switch to turn off", (st) => !st.soundOn, 30000);
      const stored = await inPage('window.localStorage.getItem("swaystack:SoundOn")');
      check(s.screen === "menu" && stored === "0", "the menu's sound switch turns sound off and stays on the menu",
            `swaystack:SoundOn = ${stored}`);
    }
    from = await startHeard(c.url);
    s = await waitFor(page, `${c.name}: pick-ups`, (st) => st.screen === "run" &&
                      cues(consoleLines, from, "box picked up").length >= 2 && st.audio.measured > 48000, 180000);
    const pickUps = cues(consoleLines, from, "box picked up");
    const heard = await inPage("window.heardPeak");
    check(pickUps.every((t) => t.endsWith(" silent")) && s.audio.peak === 0 && heard === 0, `${c.name} is silent`,
          `${pickUps.length} pick-ups, ${s.audio.measured} frames sent, peak ${s.audio.peak}, heard ${heard}`);
  }

  // The music has a switch of its own: turned on, the loop plays on the menu
  // (sound is still off from above, so the music is all there is). Its level:
  // the loop's peak 0.2, times its gain 0.5, times the master gain 0.8.
  await page.goto(base + "?seed=7&fixedstep=1", { waitUntil: "load" });
  s = await waitFor(page, "the menu's music switch", (st) => st.screen === "menu" && st.switches.MusicOn && st.frames > 10);
  await page.touchscreen.tap(s.switches.MusicOn.x, s.switches.MusicOn.y);
  await waitFor(page, "the music switch to turn on", (st) => st.musicOn && st.audio.context === "running", 30000);
  await listen();
  await inPage("window.swaystack.markAudio()");
  s = await waitFor(page, "two seconds of music", (st) => st.audio.measured >= 2 * 48000, 60000);
  {
    const heard = await inPage("window.heardPeak");
    const stored = await inPage('window.localStorage.getItem("swaystack:MusicOn")');
    check(stored === "1" && s.audio.peak > 0.02 && s.audio.peak <= 0.2 * 0.5 * 0.8 + 1e-4 && s.audio.rms > 0.005 &&
          heard > 0.02, "the menu's music switch plays the music, at its level",
          `swaystack:MusicOn = ${stored}, peak ${s.audio.peak.toFixed(4)} (at most 0.08), rms ${s.audio.rms.toFixed(4)}, heard ${heard.toFixed(4)}`);
  }

  // A page served without isolation (any static server) plays through a
  // script processor: the music (still switched on) is heard at its level there too.
  await page.goto(base + "?isolated=0&seed=7&fixedstep=1", { waitUntil: "load" });
  await waitFor(page, "the menu", (st) => st.screen === "menu" && st.frames > 2);
  await page.keyboard.press("KeyA");
  s = await waitFor(page, "the sound to start", (st) => st.audio.context === "running", 30000);
  await listen();
  await inPage("window.swaystack.markAudio()");
  s = await waitFor(page, "two seconds of music", (st) => st.audio.measured >= 2 * 48000, 60000);
  {
    const heard = await inPage("window.heardPeak");
    check(s.audio.path === "script" && s.audio.peak > 0.02 && s.audio.peak <= 0.2 * 0.5 * 0.8 + 1e-4 && heard > 0.02,
          "a page without isolation plays through a script processor",
          `${s.audio.path}, peak ${s.audio.peak.toFixed(4)}, heard ${heard.toFixed(4)}`);
  }

  // A browser without Web Audio: the game says so once and plays on, silent.
  {
    const bare = await browser.newPage();
    const lines = [];
    bare.on("console", (m) => lines.push(m.text()));
    bare.on("pageerror", (e) => errors.push(String(e)));
    await bare.evaluateOnNewDocument(() => {
      delete window.AudioContext;
      delete window.webkitAudioContext;
    });
    await bare.setViewport({ width: 390, height: 844, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
    await bare.goto(base + "?autopilot=1&seed=7&fixedstep=1", { waitUntil: "load" });
    const started = Date.now();
    let st = null;
    while (Date.now() - started < 60000) {
      st = await bare.evaluate(() => (window.swaystack && window.swaystack.ready) ? window.swaystack.state() : null);
      if (st && st.screen === "run" && st.playerZ > 20) break;
      await new Promise((r) => setTimeout(r, 200));
    }
    const said = lines.filter((t) => t.includes("sound: no audio (this browser has no Web Audio); the game plays silent"));
    check(st && st.playerZ > 20 && st.audio && !st.audio.open && said.length === 1,
          "a browser without Web Audio plays on silent, saying so once",
          `z ${st ? st.playerZ.toFixed(1) : "?"}, audio open ${st && st.audio ? st.audio.open : "?"}, ${said.length} line(s)`);
    await bare.close();
  }

  check(errors.length === 0, "no errors on the page", errors.join(" | "));
} catch (e) {
  check(false, "the browser test ran to the end", e.message);
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
console.log(failures ? `browser test: ${failures} check(s) failed` : "browser test: every check passed");
process.exit(failures ? 1 : 0);
