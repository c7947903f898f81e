// The web page in Debian's Firefox ESR, headless, driven over WebDriver BiDi by puppeteer-core
// (Firefox's own remote agent; no driver program and no browser download): the site served
// from a subfolder of a private server, and the single file opened from the disk. The paths a
// visitor takes: the show plays, Escape skips, "play again" has the focus so Enter replays, a
// click on the picture skips, the single file plays; under a strict Content-Security-Policy it
// plays, and one that refuses the program gets a plain sentence; with ?autoplay=0 it waits for
// "play", and so it does for a visitor who prefers reduced motion; S saves the picture's own
// pixels; at 320x180 no text runs under a control or off the screen.
//
// Usage: node firefox_test.js SITE_DIR TITLE1_CAPTURE
"use strict";

const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const puppeteer = require("puppeteer-core");
const { Results, findOnPath, formatSeconds, lastPress, layoutFaults, recordPcKeys, resumeShow, runCases, showPaused, siteCopy,
        siteNames, skippedBy, stateIn } = require("./harness");
const { startServer } = require("./server");

const [siteDir, capture] = process.argv.slice(2);
if (!siteDir || !capture) {
  console.error("usage: node firefox_test.js SITE_DIR TITLE1_CAPTURE");
  process.exit(2);
}
const calibrationEndNs = 1.1e9;

// The state the page keeps on its canvas, or the last frame's figures in window.title1.
const canvasData = (page, name) =>
  page.evaluate((key) => key in window.title1 ? String(window.title1[key])
                                               : document.getElementById("screen").dataset[key], name);
const waitForState = (page, states, timeout = 30000) =>
  page.waitForFunction(stateIn(states), { timeout, polling: 20 });
// Does `act` while the show is stopped at its next pause (recordPcKeys' pauseAt), then waits
// until the virtual PC has been handed the press and lets the show go on.
async function pressAtPause(page, act) {
  await page.waitForFunction(showPaused, { timeout: 30000, polling: 20 });
  const before = await page.evaluate(() => window.pcKeys.length);
  await act();
  await page.waitForFunction((n) => window.pcKeys.length > n, { timeout: 10000, polling: 20 }, before);
  await page.evaluate(resumeShow);
}

// A page whose show stops at `pauseAt` (emulated ns), each once.
async function openPage(browser, url, pauseAt, viewport = { width: 1024, height: 768 }) {
  const page = await browser.newPage();
  const errors = [];
  page.on("console", (message) => { if (message.type() === "error") errors.push(message.text()); });
  page.on("pageerror", (error) => errors.push(String(error)));
  await page.setViewport(viewport);
  await page.evaluateOnNewDocument(recordPcKeys, { pauseAt });
  await page.goto(url);
  return { page, errors };
}

async function main() {
  const results = new Results();
  const firefox = findOnPath("firefox-esr") || findOnPath("firefox");
  if (!firefox) {
    results.check("Firefox ESR is on PATH", false);
    process.exit(results.finish());
  }
  const nativeEndNs = JSON.parse(execFileSync(capture, ["--summary"])).duration * 1e9;
  const root = fs.mkdtempSync(path.join(os.tmpdir(), "title1-firefox-"));
  fs.symlinkSync(path.resolve(siteDir), path.join(root, "show"));
  const server = await startServer(root);
  // A profile of its own in the test's folder, and HOME with it, so that nothing of the
  // machine's user is read or written.
  const browser = await puppeteer.launch({
    browser: "firefox", protocol: "webDriverBiDi", executablePath: firefox, headless: true,
    userDataDir: path.join(root, "profile"), env: { ...process.env, HOME: root },
  });
  const servers = [];
  const serve = async (folder, options) => {
    const other = await startServer(folder, options);
    servers.push(other);
    return other;
  };
  try {
    results.check(`Firefox runs (${await browser.version()})`, true);
    // One after the other: Firefox runs the visible tab's timers alone at full speed.
    const cases = {};
    cases.playSkipReplay = async () => {
      // Once in the show, once in its replay.
      const { page, errors } = await openPage(browser, `${server.origin}/show/`,
                                              [calibrationEndNs + 0.4e9, calibrationEndNs + 0.4e9]);
      await pressAtPause(page, () => page.keyboard.press("Escape"));
      await waitForState(page, ["ended", "error"]);
      const endNs = Number(await canvasData(page, "emulatedNs"));
      const press = await lastPress(page);
      const focused = await page.evaluate(() => document.activeElement && document.activeElement.id);
      const thread = JSON.parse(await canvasData(page, "stats") || "{}").thread;
      results.check("Firefox: the show plays in a worker and Escape skips it",
                    await canvasData(page, "state") === "ended" && press && press.code === "Escape" &&
                        skippedBy(press.emulatedNs, endNs, nativeEndNs) && thread === "worker", { endNs, press, thread });
      results.check("Firefox: play again has the focus", focused === "again", { focused });
      await page.keyboard.press("Enter");
      await waitForState(page, ["playing"], 10000);
      await pressAtPause(page, () => page.click("#screen"));
      await waitForState(page, ["ended", "error"]);
      const replayEndNs = Number(await canvasData(page, "emulatedNs"));
      const click = await lastPress(page);
      results.check("Firefox: Enter replays, and a click on the picture skips the replay",
                    await canvasData(page, "state") === "ended" && click && click.code === "Space" &&
                        skippedBy(click.emulatedNs, replayEndNs, nativeEndNs), { replayEndNs, click });
      results.check("Firefox: no console error", errors.length === 0, errors);
      await page.close();
    };
    cases.singleFile = async () => {
      const single = "file://" + path.join(path.resolve(siteDir), "title1.html");
      const { page, errors } = await openPage(browser, single, [calibrationEndNs + 0.3e9]);
      await pressAtPause(page, () => page.keyboard.press(" "));
      await waitForState(page, ["ended", "error"]);
      const endNs = Number(await canvasData(page, "emulatedNs"));
      const press = await lastPress(page);
      results.check("Firefox: title1.html from the disk plays and Space skips, with no console error",
                    await canvasData(page, "state") === "ended" && press && press.code === "Space" &&
                        skippedBy(press.emulatedNs, endNs, nativeEndNs) && errors.length === 0,
                    { endNs, press, errors });
      await page.close();
    };
    cases.strictPolicy = async () => {
      const csp = (policy) => ({ headers: { "Content-Security-Policy": policy } });
      const strict = await serve(siteDir, csp("default-src 'self'; script-src 'self' 'wasm-unsafe-eval'"));
      const plays = await openPage(browser, strict.origin + "/", []);
      await plays.page.waitForFunction(() => window.title1.emulatedNs >= 0.5e9, { timeout: 30000, polling: 20 });
      results.check("Firefox: under default-src 'self'; script-src 'self' 'wasm-unsafe-eval' the site plays, with no console error",
                    plays.errors.length === 0, plays.errors);
      await plays.page.close();
      const refusing = await serve(siteDir, csp("default-src 'self'"));
      const refused = await openPage(browser, refusing.origin + "/", []);
      await refused.page.waitForFunction(() => ["error", "playing"].includes(document.getElementById("screen").dataset.state),
                                         { timeout: 30000, polling: 20 });
      const text = await refused.page.evaluate(() => document.getElementById("status-text").textContent);
      results.check("Firefox: a policy that refuses the program gets a plain sentence that says so",
                    await canvasData(refused.page, "state") === "error" && /security policy/.test(text), { text });
      await refused.page.close();
    };
    cases.waitForVisitor = async () => {
      const { page, errors } = await openPage(browser, `${server.origin}/show/?autoplay=0`, []);
      await waitForState(page, ["ready", "error"]);
      await new Promise((resolve) => setTimeout(resolve, 500));  // long enough for a show that would start by itself
      results.check("Firefox: ?autoplay=0 waits with play", await canvasData(page, "state") === "ready" &&
                        await page.evaluate(() => !document.getElementById("play").hidden && window.title1.frame === -1));
      await page.click("#play");
      await waitForState(page, ["playing", "error"]);
      results.check("Firefox: play starts the show, with no console error",
                    await canvasData(page, "state") === "playing" && errors.length === 0, errors);
      await page.close();
    };
    cases.smallViewports = async () => {
      const names = siteNames(siteDir);
      const missing = await serve(siteCopy(siteDir, path.join(root, "no-js"), { [names.program]: null }));
      for (const [url, state] of [[missing.origin + "/", "error"], [`${server.origin}/show/?autoplay=0`, "ready"]]) {
        for (const [width, height] of [[320, 180], [422, 195]]) {
          const { page } = await openPage(browser, url, [], { width, height });
          await waitForState(page, [state]);
          const faults = await page.evaluate(layoutFaults);
          results.check(`Firefox ${width}x${height}, ${state}: every text and control on the screen and clear of the others`,
                        faults.length === 0, faults);
          await page.close();
        }
      }
    };
    // S saves the picture on the screen: the link the page clicks to download it, caught in
    // the page, holds a 320x200 PNG of the pixels title1-capture --png writes.
    cases.savePicture = async () => {
      const { page, errors } = await openPage(browser, `${server.origin}/show/?at=3.5`, []);
      await waitForState(page, ["held", "error"]);
      const emulatedNs = Number(await canvasData(page, "emulatedNs"));
      const still = path.join(root, "still.png");
      execFileSync(capture, ["--png", `${formatSeconds(emulatedNs)}:${still}`]);
      await page.evaluate(() => {
        HTMLAnchorElement.prototype.click = function () {
          window.saved = { name: this.download, href: this.href };
        };
      });
      await page.keyboard.press("s");
      await page.waitForFunction(() => window.saved !== undefined, { timeout: 10000, polling: 50 });
      const compared = await page.evaluate(async (stillBase64) => {
        const pixels = async (blob) => {
          const bitmap = await createImageBitmap(blob, { colorSpaceConversion: "none", premultiplyAlpha: "none" });
          const context = new OffscreenCanvas(bitmap.width, bitmap.height).getContext("2d");
          context.drawImage(bitmap, 0, 0);
          return { size: [bitmap.width, bitmap.height], data: context.getImageData(0, 0, bitmap.width, bitmap.height).data };
        };
        const saved = await pixels(await (await fetch(window.saved.href)).blob());
        const bytes = Uint8Array.from(atob(stillBase64), (c) => c.charCodeAt(0));
        const expected = await pixels(new Blob([bytes], { type: "image/png" }));
        return { name: window.saved.name, size: saved.size, differing: saved.data.findIndex((v, i) => v !== expected.data[i]) };
      }, fs.readFileSync(still).toString("base64"));
      results.check("Firefox: S saves title1-YYYYMMDD-HHMMSS.png, 320x200, the pixels of title1-capture --png",
                    /^title1-\d{8}-\d{6}\.png$/.test(compared.name) && compared.size.join("x") === "320x200" &&
                        compared.differing < 0 && errors.length === 0, { ...compared, errors });
      await page.close();
    };
    // A visitor who prefers reduced motion (a Firefox of its own, with the preference set):
    // the finished picture and play, and the show only when asked.
    cases.reducedMotion = async () => {
      const reduced = await puppeteer.launch({
        browser: "firefox", protocol: "webDriverBiDi", executablePath: firefox, headless: true,
        userDataDir: path.join(root, "profile-reduced"), env: { ...process.env, HOME: root },
        extraPrefsFirefox: { "ui.prefersReducedMotion": 1 },
      });
      try {
        const { page, errors } = await openPage(reduced, `${server.origin}/show/`, []);
        await waitForState(page, ["ready", "error"]);
        await new Promise((resolve) => setTimeout(resolve, 500));  // long enough for a show that would start by itself
        const waiting = await page.evaluate(() => ({
          state: document.getElementById("screen").dataset.state, frame: window.title1.frame,
          play: !document.getElementById("play").hidden,
          // The finished picture: the title word's band of colours is on the canvas.
          lit: (() => {
            const data = document.getElementById("screen").getContext("2d").getImageData(0, 0, 320, 200).data;
            let count = 0;
            for (let i = 0; i < data.length; i += 4) if (data[i] + data[i + 1] + data[i + 2] > 0) ++count;
            return count;
          })(),
        }));
        results.check("Firefox, reduced motion: the finished picture and play, waiting",
                      waiting.state === "ready" && waiting.frame === -1 && waiting.play && waiting.lit > 2000, waiting);
        await page.keyboard.press("Enter");
        await waitForState(page, ["playing", "ended", "error"]);
        results.check("Firefox, reduced motion: Enter plays, with no console error",
                      await canvasData(page, "state") !== "error" && errors.length === 0, errors);
      } finally {
        await reduced.close();
      }
    };
    for (const [name, run] of Object.entries(cases)) await runCases(results, { [name]: run });
  } finally {
    await browser.close();
    await server.stop();
    for (const other of servers) await other.stop();
    fs.rmSync(root, { recursive: true, force: true });
  }
  process.exit(results.finish());
}

main();
