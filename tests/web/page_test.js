// Tests of the web page in Debian's Chromium, headless, driven by playwright-core: the site is
// served from a subfolder of a private static server on a free loopback port.
//
// Usage: node page_test.js SITE_DIR TITLE1_CAPTURE
"use strict";

const { spawn, execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { chromium } = require("playwright-core");
const { Results, findOnPath, formatSeconds } = require("./harness");

const [siteDir, capture] = process.argv.slice(2);
if (!siteDir || !capture) {
  console.error("usage: node page_test.js SITE_DIR TITLE1_CAPTURE");
  process.exit(2);
}

const siteFiles = ["index.html", "title1-web.js", "title1-web.wasm"];
const calibrationEndNs = 1.1e9;  // the skip keys are armed from here on (about 1.04 s)

// A python3 http.server on 127.0.0.1, port chosen by the system, serving `root`.
async function startServer(root) {
  const server = spawn("python3", ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1",
                                   "--directory", root],
                       { stdio: ["ignore", "pipe", "pipe"] });
  const port = await new Promise((resolve, reject) => {
    let seen = "";
    const timer = setTimeout(() => reject(new Error("the server did not start: " + seen)), 20000);
    server.stdout.on("data", (chunk) => {
      seen += chunk;
      const match = /port (\d+)/.exec(seen);
      if (match) {
        clearTimeout(timer);
        resolve(Number(match[1]));
      }
    });
    server.stderr.on("data", () => {});  // the request log
    server.on("exit", (code) => reject(new Error("the server exited with " + code + ": " + seen)));
  });
  return { port, stop: () => server.kill("SIGTERM") };
}

// A page on the site, with its console errors, page errors and requests recorded.
async function openPage(browser, url, viewport = { width: 1280, height: 960 }, before = null) {
  const context = await browser.newContext({ viewport, deviceScaleFactor: 1 });
  if (before) await context.addInitScript(before);
  const page = await context.newPage();
  const record = { errors: [], requests: [] };
  page.on("console", (message) => {
    if (message.type() === "error") record.errors.push(message.text());
  });
  page.on("pageerror", (error) => record.errors.push(String(error)));
  page.on("request", (request) => record.requests.push(request.url()));
  await page.goto(url);
  return { context, page, record };
}

const canvasData = (page, name) =>
  page.$eval("#screen", (canvas, key) => canvas.dataset[key], name);

async function waitForState(page, states, timeoutMs) {
  await page.waitForFunction(
      (wanted) => wanted.includes(document.getElementById("screen").dataset.state), states,
      { timeout: timeoutMs, polling: 20 });
  return canvasData(page, "state");
}

async function waitForEmulatedNs(page, ns, timeoutMs = 30000) {
  await page.waitForFunction(
      (at) => Number(document.getElementById("screen").dataset.emulatedNs) >= at, ns,
      { timeout: timeoutMs, polling: 10 });
}

// Keys the page saw, whether its handler kept them from the browser: a listener added after the
// page's own sees the outcome.
async function watchKeys(page) {
  await page.evaluate(() => {
    window.keysSeen = [];
    window.addEventListener("keydown", (event) => window.keysSeen.push(
        { code: event.code, prevented: event.defaultPrevented }));
  });
}

// A keydown made in the page, with lock states a real keyboard would report.
async function dispatchKey(page, code, init = {}) {
  await page.evaluate(([key, options]) => {
    window.dispatchEvent(new KeyboardEvent("keydown", { code: key, key, bubbles: true, ...options }));
  }, [code, init]);
}

// The canvas and a PNG, both as RGBA rows, read in the page; the PNG is decoded with no colour
// conversion.
async function canvasAndPng(page, pngBytes) {
  return page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }),
                                           { colorSpaceConversion: "none", premultiplyAlpha: "none" });
    const scratch = new OffscreenCanvas(bitmap.width, bitmap.height);
    const scratchContext = scratch.getContext("2d");
    scratchContext.drawImage(bitmap, 0, 0);
    const png = scratchContext.getImageData(0, 0, bitmap.width, bitmap.height);
    const canvas = document.getElementById("screen");
    const shown = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height);
    return {
      png: { width: png.width, height: png.height, data: Array.from(png.data) },
      shown: { width: shown.width, height: shown.height, data: Array.from(shown.data) },
    };
  }, pngBytes.toString("base64"));
}

const rgbAt = (image, x, y) => {
  const i = (y * image.width + x) * 4;
  return [image.data[i], image.data[i + 1], image.data[i + 2]];
};
const sameRgb = (a, b) => a[0] === b[0] && a[1] === b[1] && a[2] === b[2];

// Compares the canvas with the 320x200 still at the centre of every screen pixel, or with
// `uniformOnly` of those whose 3x3 neighbourhood is one colour, where any smoothing gives that
// colour exactly. Returns the mismatches and how many non-black pixels of the title word's area
// were compared.
function comparePicture(png, shown, { uniformOnly }) {
  const mismatches = [];
  let wordPixels = 0;
  const margin = uniformOnly ? 1 : 0;
  for (let y = margin; y < 200 - margin; ++y) {
    for (let x = margin; x < 320 - margin; ++x) {
      const colour = rgbAt(png, x, y);
      let uniform = true;
      for (let dy = -1; dy <= 1 && uniform && uniformOnly; ++dy) {
        for (let dx = -1; dx <= 1 && uniform; ++dx) uniform = sameRgb(rgbAt(png, x + dx, y + dy), colour);
      }
      if (!uniform) continue;
      const cx = Math.floor((x + 0.5) * shown.width / 320);
      const cy = Math.floor((y + 0.5) * shown.height / 200);
      const seen = rgbAt(shown, cx, cy);
      if (!sameRgb(seen, colour)) mismatches.push({ x, y, want: colour, got: seen });
      const inWord = x >= 90 && x < 230 && y >= 60 && y < 100;
      if (inWord && colour.some((c) => c > 0)) ++wordPixels;
    }
  }
  return { mismatches, wordPixels };
}

async function main() {
  const results = new Results();
  const browserPath = findOnPath("chromium");
  const root = fs.mkdtempSync(path.join(os.tmpdir(), "title1-web-"));
  // The site in a subfolder, as on a real server.
  fs.symlinkSync(path.resolve(siteDir), path.join(root, "show"));
  const server = await startServer(root);
  const origin = `http://127.0.0.1:${server.port}`;
  const site = `${origin}/show/`;
  const browser = await chromium.launch({ executablePath: browserPath, args: ["--no-sandbox"] });
  const nativeEndNs = JSON.parse(execFileSync(capture, ["--summary"])).duration * 1e9;

  try {
    const held = async () => {
      // 1600x1200: the picture 5 across by 6 down, so each canvas pixel is a screen pixel.
      const { context, page, record } =
          await openPage(browser, site + "?at=3.5", { width: 1600, height: 1200 });
      await waitForState(page, ["held", "error"], 30000);
      results.check("the page holds the pinned moment", await canvasData(page, "state") === "held");
      const emulatedNs = Number(await canvasData(page, "emulatedNs"));
      const frame = Number(await canvasData(page, "frame"));
      results.check("the pinned frame is the first completed at or after 3.5 s",
                    emulatedNs >= 3.5e9 && emulatedNs < 3.5e9 + 14.3e6, { emulatedNs, frame });

      const still = path.join(root, "still.png");
      execFileSync(capture, ["--png", `${formatSeconds(emulatedNs)}:${still}`]);
      const pngBytes = fs.readFileSync(still);
      const exact = await canvasAndPng(page, pngBytes);
      const whole = comparePicture(exact.png, exact.shown, { uniformOnly: false });
      results.check("the canvas shows the title1-capture still of the same moment, pixel for pixel",
                    whole.mismatches.length === 0 && whole.wordPixels > 500,
                    { wordPixels: whole.wordPixels, mismatches: whole.mismatches.length,
                      first: whole.mismatches.slice(0, 3) });

      // Wider than 4:3: letterboxed, and smoothed between the blocks of screen pixels.
      await page.setViewportSize({ width: 1000, height: 700 });
      await page.waitForFunction(() => document.getElementById("screen").height === 700);
      const box = await page.$eval("#screen", (c) => {
        const r = c.getBoundingClientRect();
        return { x: r.x, y: r.y, width: r.width, height: r.height, pixels: [c.width, c.height] };
      });
      results.check("the canvas is the largest 4:3 rectangle, centred, and follows the viewport",
                    box.height === 700 && Math.abs(box.width - 700 * 4 / 3) < 1 &&
                        Math.abs(box.x - (1000 - box.width) / 2) < 1 && box.y === 0, box);
      const smooth = await canvasAndPng(page, pngBytes);
      const blocks = comparePicture(smooth.png, smooth.shown, { uniformOnly: true });
      results.check("scaled to fit, each screen pixel keeps its colour inside its block",
                    blocks.mismatches.length === 0 && blocks.wordPixels > 0,
                    { wordPixels: blocks.wordPixels, mismatches: blocks.mismatches.length,
                      first: blocks.mismatches.slice(0, 3) });

      results.check("the page loads with no console error", record.errors.length === 0, record.errors);
      await context.close();

      // In the glow, palette steps fall inside a frame's scan-out: the rows as the beam saw them.
      const glow = await openPage(browser, site + "?at=4.23", { width: 1600, height: 1200 });
      await waitForState(glow.page, ["held", "error"], 30000);
      const glowNs = Number(await canvasData(glow.page, "emulatedNs"));
      execFileSync(capture, ["--png", `${formatSeconds(glowNs)}:${still}`]);
      const glowPicture = await canvasAndPng(glow.page, fs.readFileSync(still));
      const glowed = comparePicture(glowPicture.png, glowPicture.shown, { uniformOnly: false });
      results.check("a frame scanned with several palettes is shown row by row as the still has it",
                    glowed.mismatches.length === 0, { glowNs, mismatches: glowed.mismatches.length,
                                                      first: glowed.mismatches.slice(0, 3) });
      await glow.context.close();

      const fetched = record.requests.map((url) => url.replace(/\?.*$/, ""));
      const allowed = new Set([site, ...siteFiles.slice(1).map((f) => site + f)]);
      results.check("the page asks for its own three files and nothing else",
                    fetched.every((url) => allowed.has(url)) && fetched.length === 3, fetched);
    };

    const skipped = async () => {
      const { context, page, record } = await openPage(browser, site);
      await watchKeys(page);
      await waitForEmulatedNs(page, calibrationEndNs + 0.4e9);
      await page.keyboard.press("Escape");
      await waitForState(page, ["ended", "error"], 30000);
      // The curtain takes about half a second; the rest is room for a slow key delivery.
      const endNs = Number(await canvasData(page, "emulatedNs"));
      results.check("Escape after the calibration closes the curtain and ends the show early",
                    await canvasData(page, "state") === "ended" && endNs < nativeEndNs - 1.4e9,
                    { endNs, nativeEndNs });
      const keys = await page.evaluate(() => window.keysSeen);
      results.check("the caught Escape is kept from the browser",
                    keys.length === 1 && keys[0].prevented, keys);
      const black = await page.$eval("#screen", (c) => {
        const data = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
        for (let i = 0; i < data.length; i += 4) if (data[i] || data[i + 1] || data[i + 2]) return false;
        return true;
      });
      results.check("the screen is left black, with a play again control",
                    black && await page.isVisible("#again"));
      const framesBefore = Number(await canvasData(page, "frame"));
      await page.click("#again");
      await waitForState(page, ["playing"], 5000);
      await page.waitForFunction((n) => Number(document.getElementById("screen").dataset.frame) < n,
                                 framesBefore, { timeout: 10000 });
      results.check("play again starts the show from the beginning",
                    !(await page.isVisible("#again")));
      results.check("the skipped run has no console error", record.errors.length === 0, record.errors);
      await context.close();
    };

    const illegal = async () => {
      const { context, page, record } = await openPage(browser, site + "?illegal=1.5");
      await waitForState(page, ["error", "ended"], 30000);
      const text = await page.textContent("#message");
      results.check("Illegal function call is shown in the page",
                    await canvasData(page, "state") === "error" &&
                        text === "Illegal function call" && await page.isVisible("#message"),
                    { text });
      results.check("Illegal function call is on the console",
                    record.errors.includes("Illegal function call"), record.errors);
      await context.close();
    };

    const noWebAssembly = async () => {
      const { context, page, record } =
          await openPage(browser, site, undefined, () => { delete window.WebAssembly; });
      await waitForState(page, ["unsupported", "error", "playing"], 10000);
      const text = await page.textContent("#message");
      results.check("a browser without WebAssembly gets a plain message",
                    await canvasData(page, "state") === "unsupported" &&
                        /WebAssembly/.test(text) && await page.isVisible("#message") &&
                        !record.requests.some((url) => url.endsWith(".js")),
                    { text, requests: record.requests });
      await context.close();
    };

    const stalled = async () => {
      const { context, page } = await openPage(browser, site);
      await waitForEmulatedNs(page, 1.5e9);
      // The page cannot run for 1.5 s, as in a throttled background tab; then it goes on at
      // its pace from where it was, instead of racing through the time it missed.
      const before = await page.evaluate(() => {
        const start = performance.now();
        while (performance.now() - start < 1500) continue;
        return [performance.now(), Number(document.getElementById("screen").dataset.emulatedNs)];
      });
      await page.waitForTimeout(500);
      const after = await page.evaluate(
          () => [performance.now(), Number(document.getElementById("screen").dataset.emulatedNs)]);
      const wallMs = after[0] - before[0];
      const emulatedMs = (after[1] - before[1]) / 1e6;
      results.check("after a stall the show goes on at its pace, without racing",
                    emulatedMs > 0 && emulatedMs < wallMs + 300, { wallMs, emulatedMs });
      await waitForState(page, ["ended", "error"], 60000);
      const stats = JSON.parse(await canvasData(page, "stats"));
      results.check("the stall moved the pacer's anchor", stats.anchorMoves >= 1, stats);
      await context.close();
    };

    await Promise.all([held(), skipped(), illegal(), noWebAssembly(), stalled()]);

    // Last and alone, for its timing: the whole show, through keys that must not skip it.
    {
      const { context, page, record } = await openPage(browser, site);
      await watchKeys(page);
      const startedAt = Date.now();
      await waitForEmulatedNs(page, calibrationEndNs + 0.4e9);
      await dispatchKey(page, "Escape", { modifierNumLock: true });
      await dispatchKey(page, "Space", { modifierCapsLock: true });
      await page.evaluate(() => Object.defineProperty(document, "hidden", { get: () => true, configurable: true }));
      await dispatchKey(page, "Escape");
      await page.evaluate(() => delete document.hidden);
      await waitForState(page, ["ended", "error"], 60000);
      const wallMs = Date.now() - startedAt;
      const endNs = Number(await canvasData(page, "emulatedNs"));
      results.check("Escape with Num Lock on, Space with Caps Lock on and a key while hidden do not skip",
                    await canvasData(page, "state") === "ended" && endNs > nativeEndNs - 20e6,
                    { endNs, nativeEndNs });
      const keys = await page.evaluate(() => window.keysSeen);
      results.check("keys the show does not catch go on to the browser",
                    keys.length === 3 && keys.every((k) => !k.prevented), keys);
      results.check("the show ends by itself in about its emulated duration",
                    wallMs > 0.95 * nativeEndNs / 1e6 && wallMs < 3 * nativeEndNs / 1e6 + 5000,
                    { wallMs, emulatedMs: nativeEndNs / 1e6 });
      results.check("the whole show has no console error", record.errors.length === 0, record.errors);
      const stats = JSON.parse(await canvasData(page, "stats"));
      console.log("frame timing in Chromium: " + JSON.stringify({
        framesPresented: stats.framesPresented,
        anchorMoves: stats.anchorMoves,
        pacingError: stats.pacingError,
        releaseLatenessMs: stats.releaseJitterMs,
        paintDelayMs: stats.paintDelayMs,
      }));
      await context.close();
    }
  } catch (error) {
    results.check("the browser tests ran to the end", false, String(error && error.stack || error));
  } finally {
    await browser.close();
    server.stop();
    fs.rmSync(root, { recursive: true, force: true });
  }
  process.exit(results.finish());
}

main();
