// Pictures of the browser game as a phone shows it, to hold beside the
// desktop's: the menu and a run of the autopilot (seed 7, 1/60 s per frame,
// the top render quality), on a page of a phone's size.
//
//   node phone_shots.mjs BUILD_DIR OUT_DIR [WIDTHxHEIGHT@RATIO] [FRAMES]
//
// The default page is 390 x 844 CSS pixels at a device pixel ratio of 3 (a
// 1170 x 2532 canvas); the run is pictured once FRAMES frames (300) are drawn.
// The desktop draws the same run with
//   swaystack --seed 7 --autopilot --window 1170x2532 --screenshot run.png --frames 300
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { launchChromium, serve } from "./page_server.mjs";

const buildDir = path.resolve(process.argv[2] || "build/web");
const outDir = path.resolve(process.argv[3] || path.join(buildDir, "..", "web-test"));
const size = /^(\d+)x(\d+)@(\d+(?:\.\d+)?)$/.exec(process.argv[4] || "390x844@3");
const frames = Number(process.argv[5] || 300);
if (!size || !(frames > 0)) {
  console.error("usage: node phone_shots.mjs BUILD_DIR OUT_DIR [WIDTHxHEIGHT@RATIO] [FRAMES]");
  process.exit(2);
}
const [width, height, ratio] = [Number(size[1]), Number(size[2]), Number(size[3])];
fs.mkdirSync(outDir, { recursive: true });

const server = await serve(buildDir);
const base = `http://127.0.0.1:${server.address().port}/`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "swaystack-chromium-"));
const browser = await launchChromium(profile, 600000);
let status = 0;
try {
  const page = await browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: ratio, isMobile: true, hasTouch: true });
  const until = async (what, predicate) => {
    const start = Date.now();
    for (;;) {
      const s = await page.evaluate(() => (window.swaystack && window.swaystack.ready) ? window.swaystack.state() : null);
      if (s && predicate(s)) return s;
      if (Date.now() - start > 600000) throw new Error(`timed out waiting for ${what}: ${JSON.stringify(s)}`);
      await new Promise((r) => setTimeout(r, 200));
    }
  };
  const tag = `${width}x${height}@${ratio}`;
  await page.goto(base + "?seed=7&fixedstep=1", { waitUntil: "load" });
  let s = await until("the menu", (st) => st.screen === "menu" && st.frames > 20);
  const menu = path.join(outDir, `phone-menu-${tag}.png`);
  fs.writeFileSync(menu, await page.screenshot({ type: "png" }));
  console.log(`${menu}: the menu, canvas ${s.width} x ${s.height}, quality ${s.quality}`);
  await page.goto(base + "?autopilot=1&seed=7&fixedstep=1", { waitUntil: "load" });
  s = await until("the run", (st) => st.frames >= frames);
  const run = path.join(outDir, `phone-run-${tag}.png`);
  fs.writeFileSync(run, await page.screenshot({ type: "png" }));
  console.log(`${run}: the run at frame ${s.frames}, z ${s.playerZ.toFixed(1)}, ${s.boxes} boxes`);
} catch (e) {
  console.error(`phone shots: ${e.message}`);
  status = 1;
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
process.exit(status);
