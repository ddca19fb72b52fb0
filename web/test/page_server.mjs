// What the browser checks and tools share: the build folder served on
// 127.0.0.1, and Debian's Chromium started headless with WebGL2 on SwiftShader.
import http from "node:http";
import fs from "node:fs";
import path from "node:path";
import { execFileSync } from "node:child_process";
import puppeteer from "puppeteer-core";

export function findChromium() {
  if (process.env.SWAYSTACK_CHROMIUM) return process.env.SWAYSTACK_CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch {}
  }
  throw new Error("no chromium on PATH (install Debian's chromium, or set SWAYSTACK_CHROMIUM)");
}

const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                ".data": "application/octet-stream", ".png": "image/png" };

// The build folder on 127.0.0.1 at a free port; only files inside it are served.
// The page comes cross-origin isolated (the COOP and COEP headers), where the
// game plays its sound through an audio worklet, unless its address has
// ?isolated=0 (as a plain static server gives it: a script processor plays).
export function serve(dir) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    const name = url.pathname === "/" ? "/index.html" : decodeURIComponent(url.pathname);
    const file = path.join(dir, path.normalize(name));
    if (!file.startsWith(dir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end("not found");
      return;
    }
    const headers = { "Content-Type": types[path.extname(file)] || "application/octet-stream",
                      "Cache-Control": "no-store" };
    if (path.extname(file) === ".html" && url.searchParams.get("isolated") !== "0") {
      headers["Cross-Origin-Opener-Policy"] = "same-origin";
      headers["Cross-Origin-Embedder-Policy"] = "require-corp";
    }
    res.writeHead(200, headers);
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

const args = [
  "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync",
  "--disable-quic", "--disable-default-apps", "--mute-audio",
  // Sound as a phone's browser allows it: only after the page was touched or
  // clicked, or a key pressed on it (headless Chromium may otherwise allow it at once).
  "--autoplay-policy=document-user-activation-required",
  // WebGL2 without a GPU: ANGLE on SwiftShader.
  "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
];
// Chromium refuses to start as root with its sandbox on; users are never root.
if (process.getuid?.() === 0) args.push("--no-sandbox");

// Chromium on a fresh profile folder (the caller removes it afterwards).
export function launchChromium(profile, protocolTimeout = 120000) {
  return puppeteer.launch({ executablePath: findChromium(), headless: true, args, userDataDir: profile, protocolTimeout });
}
