// Measures the web page in Debian's Chromium through playwright-core and the DevTools protocol,
// and prints one JSON object: main-thread cost over the whole show at two desktop sizes beside
// that of the floor page (a page that only repaints a 320x200 canvas, scaled as the page scales
// it, at every rendering step for as long as the show lasts), in 3 x RUNS pairs of runs, as
// task time over wall (taskOverWall, floorTaskOverWall), CPU time over wall (cpuOverWall,
// floorCpuOverWall) and, for each, the page's over the floor's within each pair (taskOverFloor,
// cpuOverFloor: at most 1 where the page costs no more than the floor); the longest gap between
// painted frames and the show's length with the CPU throttled, the first paint and the first
// picture on a slow link, and the sizes of the site and the single file. Wall-clock figures, so
// they are measured here and written to docs/performance.md by scripts/bench.sh, never asserted
// by the tests.
//
// Usage: node bench.js SITE_DIR [RUNS [SHOW_MS]]      (SHOW_MS: the floor page's length,
//                                                      by default the show's 5,884 ms)
"use strict";

const fs = require("node:fs");
const path = require("node:path");
const zlib = require("node:zlib");
const { chromium } = require("playwright-core");
const { findOnPath } = require("./harness");
const { startServer } = require("./server");


// Watches the page at every rendering step: when its newest frame changed, and when its state
// did. Works on the page that keeps the frame in window.title1 and on one that kept it in
// data-frame.
function probe() {
  window.probe = { frames: [], states: [] };
  let lastFrame = null;
  let lastState = null;
  const step = () => {
    const canvas = document.getElementById("screen");
    if (canvas) {
      const now = performance.now();
      const frame = window.title1 ? window.title1.frame : canvas.dataset.frame;
      if (frame !== lastFrame) {
        lastFrame = frame;
        if (canvas.dataset.state === "playing") window.probe.frames.push(now);
      }
      if (canvas.dataset.state !== lastState) {
        lastState = canvas.dataset.state;
        window.probe.states.push([lastState, now]);
      }
    }
    requestAnimationFrame(step);
  };
  requestAnimationFrame(step);
}

const stateIs = (wanted) => `["${wanted.join('","')}"].includes(document.getElementById("screen")?.dataset.state)`;

async function open(browser, url, { viewport = { width: 1280, height: 800 }, cpu = 1, network = null } = {}) {
  const context = await browser.newContext({ viewport, deviceScaleFactor: 1 });
  await context.addInitScript(probe);
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  if (cpu !== 1) await cdp.send("Emulation.setCPUThrottlingRate", { rate: cpu });
  if (network) await cdp.send("Network.emulateNetworkConditions", { offline: false, ...network });
  await cdp.send("Performance.enable");
  await page.goto(url);
  return { context, page, cdp };
}

async function metrics(cdp) {
  const { metrics: list } = await cdp.send("Performance.getMetrics");
  return Object.fromEntries(list.map((m) => [m.name, m.value]));
}

// Main-thread task time and main-thread CPU time, each over wall time, while the show plays,
// unthrottled. CPU time counts only what the thread ran, so it moves less than task time on a
// machine busy with other work.
async function cost(browser, url, viewport) {
  const { context, page, cdp } = await open(browser, url, { viewport });
  await page.waitForFunction(stateIs(["playing"]), null, { polling: 5 });
  const start = await metrics(cdp);
  await page.waitForFunction(stateIs(["ended", "error"]), null, { timeout: 120000, polling: 50 });
  const end = await metrics(cdp);
  await context.close();
  const wall = end.Timestamp - start.Timestamp;
  return { task: (end.TaskDuration - start.TaskDuration) / wall, cpu: (end.ThreadTime - start.ThreadTime) / wall };
}

// The longest gap between rendering steps that showed a newer frame, the show's wall length and
// its frames painted, with the CPU slowed down `rate` times; and, in a second run, the latency
// of an Escape pressed after the calibration.
async function throttled(browser, url, rate) {
  const { context, page } = await open(browser, url, { cpu: rate });
  // Until the probe has seen the end at a rendering step of its own.
  await page.waitForFunction(() => window.probe.states.some(([s]) => s === "ended" || s === "error"), null,
                             { timeout: 300000, polling: 200 });
  const seen = await page.evaluate(() => window.probe);
  if (seen.states.some(([s]) => s === "error")) throw new Error(`the page failed with the CPU ${rate}x slower`);
  const stats = JSON.parse(await page.$eval("#screen", (c) => c.dataset.stats || "{}"));
  await context.close();
  const started = seen.states.find(([s]) => s === "playing")[1];
  const ended = seen.states.find(([s]) => s === "ended")[1];
  let gap = 0;
  for (let i = 1; i < seen.frames.length; ++i) gap = Math.max(gap, seen.frames[i] - seen.frames[i - 1]);

  const keyed = await open(browser, url, { cpu: rate });
  await keyed.page.waitForFunction("Number(window.title1 ? window.title1.emulatedNs : document.getElementById('screen')?.dataset.emulatedNs) >= 2e9",
                                   null, { timeout: 120000, polling: 20 });
  await keyed.page.keyboard.press("Escape");
  await keyed.page.waitForFunction(stateIs(["ended", "error"]), null, { timeout: 120000, polling: 50 });
  const keyStats = JSON.parse(await keyed.page.$eval("#screen", (c) => c.dataset.stats || "{}"));
  await keyed.context.close();
  return {
    showMs: ended - started, paintGapMaxMs: gap, framesPainted: seen.frames.length,
    pacingError: stats.pacingError, anchorMoves: stats.anchorMoves, keyLatencyMs: keyStats.keyLatencyMs,
  };
}

// First contentful paint and first picture of the show after navigation, on a 400 kbit/s link
// with 400 ms of latency (from a server that compresses or one that does not).
async function slowLink(browser, url) {
  const network = { latency: 400, downloadThroughput: 50000, uploadThroughput: 50000 };
  const { context, page } = await open(browser, url, { network });
  await page.waitForFunction("window.probe.frames.length > 0", null, { timeout: 120000, polling: 20 });
  const figures = await page.evaluate(() => ({
    firstPaintMs: performance.getEntriesByName("first-contentful-paint")[0]?.startTime ?? null,
    firstPictureMs: window.probe.frames[0],
  }));
  await context.close();
  return figures;
}

// The first picture after navigation on a fast local server.
async function firstPicture(browser, url) {
  const { context, page } = await open(browser, url);
  await page.waitForFunction("window.probe.frames.length > 0", null, { timeout: 30000, polling: 5 });
  const ms = await page.evaluate(() => window.probe.frames[0]);
  await context.close();
  return ms;
}

function sizes(folder) {
  const out = {};
  for (const name of fs.readdirSync(folder).sort()) {
    const bytes = fs.readFileSync(path.join(folder, name));
    out[name] = {
      raw: bytes.length,
      gzip: zlib.gzipSync(bytes, { level: 9 }).length,
      brotli: zlib.brotliCompressSync(bytes, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }).length,
    };
  }
  return out;
}

// The floor page, in a folder of its own: what any page that shows 320x200 pictures at the
// display's rate costs at the least. It keeps the page's data-state so that cost() measures it
// alike.
function floorSite(folder, showMs) {
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, "index.html"), `<!doctype html>
<meta charset="utf-8"><title>floor</title>
<style>html, body { margin: 0; height: 100%; background: #000; overflow: hidden; }
canvas { position: fixed; image-rendering: pixelated; }</style>
<canvas id="screen" width="320" height="200" data-state="loading"></canvas>
<script>
const canvas = document.getElementById("screen");
const w = Math.min(innerWidth, Math.floor(innerHeight * 4 / 3)), h = Math.floor(w * 3 / 4);
Object.assign(canvas.style, { left: (innerWidth - w) / 2 + "px", top: (innerHeight - h) / 2 + "px", width: w + "px", height: h + "px" });
const context = canvas.getContext("2d", { alpha: false });
const image = new ImageData(320, 200);
const words = new Uint32Array(image.data.buffer);
let start = null, frame = 0;
function step(now) {
  if (start === null) { start = now; canvas.dataset.state = "playing"; }
  words.fill(0xff000000 | (++frame * 2654435761 >>> 8));
  context.putImageData(image, 0, 0);
  if (now - start < ${showMs}) requestAnimationFrame(step); else canvas.dataset.state = "ended";
}
requestAnimationFrame(step);
</script>
`);
  return folder;
}

const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];
const range = (values) => ({ median: median(values), min: Math.min(...values), max: Math.max(...values), runs: values });
const round = (value) => Math.round(value * 1000) / 1000;

async function main(siteDir, runs, showMs) {
  const pairs = 3 * runs;
  const server = await startServer(path.resolve(siteDir));
  const gzipServer = await startServer(path.resolve(siteDir), { gzip: true });
  const floorDir = fs.mkdtempSync(path.join(require("node:os").tmpdir(), "title1-floor-"));
  const floor = await startServer(floorSite(floorDir, showMs));
  const browser = await chromium.launch({ executablePath: findOnPath("chromium"), args: ["--no-sandbox"] });
  const url = server.origin + "/";
  const result = { sizes: sizes(siteDir) };
  try {
    const repeat = async (fn) => { const out = []; for (let i = 0; i < runs; ++i) out.push(await fn()); return out; };
    // The page and the floor page in pairs, run one after the other (which goes first turns
    // about), so that both of a pair see the same machine; the pair's ratio, page over floor,
    // cancels most of what other work on the machine adds to both, and its median over the
    // pairs is the figure to judge by.
    const floorUrl = floor.origin + "/";
    for (const key of ["taskOverWall", "floorTaskOverWall", "taskOverFloor", "cpuOverWall", "floorCpuOverWall", "cpuOverFloor"]) {
      result[key] = {};
    }
    for (const [width, height] of [[1280, 800], [1920, 1080]]) {
      const size = `${width}x${height}`;
      const page = [], least = [];
      for (let i = 0; i < pairs; ++i) {
        const first = i % 2 === 0 ? url : floorUrl;
        const a = await cost(browser, first, { width, height });
        const b = await cost(browser, first === url ? floorUrl : url, { width, height });
        page.push(first === url ? a : b);
        least.push(first === url ? b : a);
      }
      const figure = (list, key) => range(list.map((m) => round(m[key])));
      const ratio = (key) => range(page.map((m, i) => round(m[key] / least[i][key])));
      result.taskOverWall[size] = figure(page, "task");
      result.floorTaskOverWall[size] = figure(least, "task");
      result.taskOverFloor[size] = ratio("task");
      result.cpuOverWall[size] = figure(page, "cpu");
      result.floorCpuOverWall[size] = figure(least, "cpu");
      result.cpuOverFloor[size] = ratio("cpu");
    }
    result.firstPictureMs = range(await repeat(() => firstPicture(browser, url)));
    result.throttled = {};
    for (const rate of [4, 6]) result.throttled[rate + "x"] = await repeat(() => throttled(browser, url, rate));
    result.slowLink = await repeat(() => slowLink(browser, url));
    result.slowLinkGzip = await repeat(() => slowLink(browser, gzipServer.origin + "/"));
    const single = path.join(siteDir, "title1.html");
    if (fs.existsSync(single)) {
      result.singleFileSlowLink = await repeat(() => slowLink(browser, url + "title1.html"));
      result.singleFileSlowLinkGzip = await repeat(() => slowLink(browser, gzipServer.origin + "/title1.html"));
    }
  } finally {
    await browser.close();
    await server.stop();
    await gzipServer.stop();
    await floor.stop();
    fs.rmSync(floorDir, { recursive: true, force: true });
  }
  console.log(JSON.stringify(result, null, 1));
}

// The measurements one by one, for comparisons of two versions of the page.
module.exports = { cost, throttled, slowLink, firstPicture, sizes, floorSite };

if (require.main === module) {
  const [siteDir, runsText = "3", showMsText = "5884"] = process.argv.slice(2);
  if (!siteDir) {
    console.error("usage: node bench.js SITE_DIR [RUNS [SHOW_MS]]");
    process.exit(2);
  }
  main(siteDir, Number(runsText), Number(showMsText)).catch((error) => {
    console.error("bench.js: " + (error && error.message || error));
    process.exit(1);
  });
}
