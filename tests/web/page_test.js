// Tests of the web page in Debian's Chromium, headless, driven by playwright-core: the site is
// served from a subfolder of a private static server on a free loopback port (and from servers
// that send the module with other types, and from the disk), on a desktop and on emulated
// phones with touch, with the CPU and the network slowed down.
//
// Usage: node page_test.js SITE_DIR TITLE1_CAPTURE
"use strict";

const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const zlib = require("node:zlib");
const { chromium, devices } = require("playwright-core");
const { Results, findOnPath, formatSeconds, lastPress, recordPcKeys, resumeShow, runCases, showPaused, siteCopy,
        siteNames, skippedBy, layoutFaults } = require("./harness");
const { startServer } = require("./server");

const [siteDir, capture] = process.argv.slice(2);
if (!siteDir || !capture) {
  console.error("usage: node page_test.js SITE_DIR TITLE1_CAPTURE");
  process.exit(2);
}

const names = siteNames(siteDir);
const calibrationEndNs = 1.1e9;  // the skip keys are armed from here on (about 1.04 s)

// A page, with its console errors, page errors and requests recorded. `options` are the
// browser context's (a phone's descriptor, a viewport); `before` runs in the page before its
// own script, given `beforeArg`.
async function openPage(browser, url, options = {}, before = null, beforeArg = undefined) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 960 }, deviceScaleFactor: 1, ...options });
  if (before) await context.addInitScript(before, beforeArg);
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

// The state or figures the page keeps on its canvas, or the last frame's number and emulated
// instant ("frame", "emulatedNs"), which it keeps in window.title1.
const canvasData = (page, name) =>
  page.evaluate((key) => key in window.title1 ? String(window.title1[key])
                                               : document.getElementById("screen").dataset[key], name);

// (A function, not a string: a page's policy may forbid evaluating strings.)
async function waitForState(page, states, timeoutMs) {
  await page.waitForFunction((wanted) => wanted.includes(document.getElementById("screen")?.dataset.state), states,
                             { timeout: timeoutMs, polling: 20 });
  return canvasData(page, "state");
}

async function waitForEmulatedNs(page, ns, timeoutMs = 30000) {
  await page.waitForFunction(
      (at) => window.title1.emulatedNs >= at, ns,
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

// Runs `act` while the show is stopped at its next pause (recordPcKeys' pauseAt), then lets
// the show go on; returns what `act` returned.
async function atPause(page, act) {
  await page.waitForFunction(showPaused, null, { timeout: 30000, polling: 20 });
  const result = await act();
  await page.evaluate(resumeShow);
  return result;
}

// Does `act` (a key, a click, a tap) and returns the press it handed to the virtual PC, once it
// has: a tap's Space goes over once a double tap can be ruled out. (Every wait here polls by a
// timer: polling at rendering steps, Playwright's default, stalls for seconds in a busy
// headless Chromium.)
async function pressOf(page, act) {
  const before = await page.evaluate(() => window.pcKeys.length);
  await act();
  const actedMs = await page.evaluate(() => Math.round(performance.now()));
  try {
    await page.waitForFunction((n) => window.pcKeys.length > n, before, { timeout: 30000, polling: 20 });
  } catch (error) {
    const seen = await page.evaluate(() => ({ pcKeys: window.pcKeys, state: document.getElementById("screen").dataset.state,
                                              shown: window.title1, pausedNs: window.testPause.pausedNs,
                                              hidden: document.hidden, clicks: window.clicksSeen,
                                              nowMs: Math.round(performance.now()) }));
    seen.before = before;
    seen.actedMs = actedMs;
    throw new Error(`no press reached the virtual PC: ${JSON.stringify(seen)}\n${error.stack}`);
  }
  return page.evaluate(() => window.pcKeys[window.pcKeys.length - 1]);
}

// A double click on the middle of `selector` whose four mouse events are sent at once, so that
// they reach the page within its double click time however busy the machine is (page.dblclick
// waits for each event's answer before it sends the next).
async function doubleClick(page, selector) {
  const box = await page.locator(selector).boundingBox();
  const at = { x: box.x + box.width / 2, y: box.y + box.height / 2, button: "left" };
  const cdp = await page.context().newCDPSession(page);
  await Promise.all([1, 2].flatMap((clickCount) => ["mousePressed", "mouseReleased"].map(
      (type) => cdp.send("Input.dispatchMouseEvent", { type, clickCount, ...at }))));
  await cdp.detach();
}

// The canvas's own 320x200 pixels and a 320x200 PNG, both as RGBA, read in the page; the PNG is
// decoded with no colour conversion.
async function canvasAndPng(page, pngBytes) {
  return page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }),
                                           { colorSpaceConversion: "none", premultiplyAlpha: "none" });
    const scratch = new OffscreenCanvas(bitmap.width, bitmap.height).getContext("2d");
    scratch.drawImage(bitmap, 0, 0);
    const png = scratch.getImageData(0, 0, bitmap.width, bitmap.height);
    const canvas = document.getElementById("screen");
    const shown = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height);
    return { png: Array.from(png.data), shown: Array.from(shown.data), size: [shown.width, shown.height] };
  }, pngBytes.toString("base64"));
}

// The picture on the screen, as the browser composited it: where it is in device pixels, and
// how many of its screen pixels have a colour of none of the frame pixels under them (a blend,
// or a pixel out of place). The full screen control, drawn over the picture's corner where
// the picture fills the viewport, is left out.
async function screenPicture(page, pngBytes) {
  const shot = await page.screenshot({ animations: "disabled", caret: "initial" });
  return page.evaluate(async ([shotBase64, pngBase64]) => {
    const decode = async (base64) => {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }),
                                             { colorSpaceConversion: "none", premultiplyAlpha: "none" });
      const scratch = new OffscreenCanvas(bitmap.width, bitmap.height).getContext("2d");
      scratch.drawImage(bitmap, 0, 0);
      return scratch.getImageData(0, 0, bitmap.width, bitmap.height);
    };
    const screen = await decode(shotBase64);
    const frame = await decode(pngBase64);
    const ratio = window.devicePixelRatio;
    const box = document.getElementById("screen").getBoundingClientRect();
    const device = [box.left, box.top, box.width, box.height].map((v) => v * ratio);
    const [left, top, w, h] = device.map(Math.round);
    const control = document.getElementById("controls").getBoundingClientRect();
    const inControl = (x, y) => x >= control.left * ratio - 1 && x < control.right * ratio + 1 &&
                                y >= control.top * ratio - 1 && y < control.bottom * ratio + 1;
    const colour = (image, x, y) => {
      const i = (y * image.width + x) * 4;
      return (image.data[i] << 16) | (image.data[i + 1] << 8) | image.data[i + 2];
    };
    // The frame pixels that screen pixel [p, p + 1) of `span` covers, along one axis.
    const under = (p, span, count) => [Math.floor(p * count / span), Math.floor(((p + 1) * count - 1) / span)];
    let off = 0;
    for (let y = 0; y < h; ++y) {
      const [y0, y1] = under(y, h, 200);
      for (let x = 0; x < w; ++x) {
        const [x0, x1] = under(x, w, 320);
        if (inControl(left + x, top + y)) continue;
        const seen = colour(screen, left + x, top + y);
        let found = false;
        for (let fy = y0; fy <= y1 && !found; ++fy) {
          for (let fx = x0; fx <= x1 && !found; ++fx) found = colour(frame, fx, fy) === seen;
        }
        if (!found) ++off;
      }
    }
    // Layout keeps positions in 64ths of a CSS pixel, so whole device pixels are as near as that.
    return { device, whole: device.every((v) => Math.abs(v - Math.round(v)) <= ratio / 64), w, h, off,
             view: [innerWidth * ratio, innerHeight * ratio], ratio };
  }, [shot.toString("base64"), pngBytes.toString("base64")]);
}

// The title1-capture still of the frame the page holds.
function stillOf(page, root, emulatedNs) {
  const still = path.join(root, `still-${emulatedNs}.png`);
  if (!fs.existsSync(still)) execFileSync(capture, ["--png", `${formatSeconds(emulatedNs)}:${still}`]);
  return fs.readFileSync(still);
}

// Whether a picture rectangle is 4:3 within a device pixel and centred in the viewport.
function fourThreeCentred(picture) {
  const [left, top] = picture.device;
  const [viewWidth, viewHeight] = picture.view;
  return Math.abs(picture.w * 3 - picture.h * 4) <= 4 &&
         (Math.abs(picture.w - Math.floor(viewWidth)) <= 1 || Math.abs(picture.h - Math.floor(viewHeight)) <= 1) &&
         Math.abs(left - (viewWidth - picture.w) / 2) <= 1 && Math.abs(top - (viewHeight - picture.h) / 2) <= 1;
}

async function main() {
  const results = new Results();
  const browserPath = findOnPath("chromium");
  if (!browserPath) {
    results.check("chromium is on PATH", false);
    process.exit(results.finish());
  }
  const root = fs.mkdtempSync(path.join(os.tmpdir(), "title1-web-"));
  // The site in a subfolder, as on a real server.
  const served = path.join(root, "served");
  fs.mkdirSync(served);
  fs.symlinkSync(path.resolve(siteDir), path.join(served, "show"));
  const servers = [];
  const serve = async (folder, options) => {
    const server = await startServer(folder, options);
    servers.push(server);
    return server;
  };
  const server = await serve(served);
  const site = `${server.origin}/show/`;
  const browser = await chromium.launch({ executablePath: browserPath, args: ["--no-sandbox"] });
  const nativeEndNs = JSON.parse(execFileSync(capture, ["--summary"])).duration * 1e9;
  // A slow machine's show (?loops=1000, fifteen seconds long), which the pointer's test plays:
  // its curtain and its end are its own.
  const slowSummary = JSON.parse(execFileSync(capture, ["--loops-per-second", "1000", "--summary"]));
  const slow = {
    query: "?loops=1000",
    endNs: slowSummary.duration * 1e9,
    curtainNs: (() => {
      const curtain = slowSummary.phases.find((phase) => phase.name === "closeCurtain");
      return (curtain.end - curtain.start) * 1e9;
    })(),
  };

  try {
    // A rebuild with a changed module gives it a new name, which index.html names, and leaves
    // no old name behind; an unchanged file keeps its name. Made by the site builder itself from
    // the built files, without a rebuild of the program.
    const hashedNames = async () => {
      const makeSite = path.join(__dirname, "../../hosts/web/make_site.js");
      const webDir = path.join(__dirname, "../../web");
      const make = (wasmPath, into) => {
        execFileSync("node", [makeSite, webDir, path.join(siteDir, names.program), wasmPath, into, into + ".policy"]);
        return siteNames(into);
      };
      const again = make(path.join(siteDir, names.module), path.join(root, "rebuilt"));
      // The module with a custom section added: still a valid module, with new bytes.
      const customSection = Buffer.from([0, 5, 4, ...Buffer.from("test")]);
      const changedWasm = path.join(root, "changed.wasm");
      fs.writeFileSync(changedWasm, Buffer.concat([fs.readFileSync(path.join(siteDir, names.module)), customSection]));
      const changedDir = path.join(root, "rebuilt");
      const changed = make(changedWasm, changedDir);
      const files = fs.readdirSync(changedDir);
      results.check("the same files make the same names; a changed module a new name that index.html names",
                    again.all.join() === names.all.join() && changed.module !== names.module &&
                        /^title1-web\.[0-9a-f]{12}\.wasm$/.test(changed.module) && files.includes(changed.module) &&
                        !files.includes(names.module) && changed.program === names.program,
                    { names: names.all, changed: changed.all, files });
    };

    // Served with a strict Content-Security-Policy the site plays; one that refuses to compile
    // WebAssembly gets a plain sentence; the single file plays under the policy of its hashes.
    const strictPolicy = async () => {
      const csp = (policy) => ({ headers: { "Content-Security-Policy": policy } });
      const strict = await serve(siteDir, csp("default-src 'self'; script-src 'self' 'wasm-unsafe-eval'"));
      const plays = await openPage(browser, strict.origin + "/");
      await waitForEmulatedNs(plays.page, 0.5e9);
      results.check("under default-src 'self'; script-src 'self' 'wasm-unsafe-eval' the site plays, styled, with no console error",
                    plays.record.errors.length === 0 &&
                        await plays.page.$eval("#controls", (c) => getComputedStyle(c).position) === "fixed",
                    plays.record.errors);
      await plays.context.close();

      const refusing = await serve(siteDir, csp("default-src 'self'"));
      const refused = await openPage(browser, refusing.origin + "/");
      await waitForState(refused.page, ["error", "playing"], 30000);
      const text = await refused.page.textContent("#status-text");
      results.check("a policy that refuses the program gets a plain sentence that says so",
                    await canvasData(refused.page, "state") === "error" && /security policy/.test(text) &&
                        await refused.page.isVisible("#status-text") && !(await refused.page.isVisible("#retry")),
                    { text });
      await refused.context.close();

      // The single file's policy, worked out here from its inline parts, is the one the build printed.
      const single = fs.readFileSync(path.join(siteDir, "title1.html"), "utf8");
      const hash = (code) => `'sha256-${require("node:crypto").createHash("sha256").update(code, "utf8").digest("base64")}'`;
      const scripts = [...single.matchAll(/<script>([\s\S]*?)<\/script>/g)].map((m) => hash(m[1]));
      const styles = [...single.matchAll(/<style>([\s\S]*?)<\/style>/g)].map((m) => hash(m[1]));
      const policy = `default-src 'none'; script-src ${scripts.join(" ")} 'wasm-unsafe-eval'; worker-src blob:; ` +
                     `style-src ${styles.join(" ")}; img-src data:`;
      const printed = fs.readFileSync(path.join(siteDir, "..", "title1-html-policy.txt"), "utf8").trim();
      results.check("the build prints the single file's policy", printed === policy, { printed, policy });
      const singleServer = await serve(siteDir, csp(policy));
      const alone = await openPage(browser, singleServer.origin + "/title1.html");
      await waitForEmulatedNs(alone.page, 0.5e9);
      results.check("title1.html plays under its policy, in a worker, with no console error",
                    alone.record.errors.length === 0 && await alone.page.evaluate(() => window.Module === undefined),
                    alone.record.errors);
      await alone.context.close();

      // A policy that refuses workers leaves the show to the page, which plays it.
      const noWorkers = await serve(siteDir, csp("default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; worker-src 'none'"));
      const onPage = await openPage(browser, noWorkers.origin + "/");
      await waitForState(onPage.page, ["ended", "error"], 30000);
      const stats = JSON.parse(await canvasData(onPage.page, "stats") || "{}");
      results.check("under a policy that refuses workers the show plays on the page to its end",
                    await canvasData(onPage.page, "state") === "ended" && stats.thread === "page" &&
                        await onPage.page.evaluate(() => typeof window.Module === "object"), stats);
      await onPage.context.close();
    };

    // S and the control save the picture on the screen as a 320x200 PNG of the same pixels as
    // title1-capture --png; S never reaches the virtual PC and does not skip.
    const savePicture = async () => {
      const { context, page, record } = await openPage(browser, site + "?at=3.5");
      await waitForState(page, ["held", "error"], 30000);
      const stillBytes = stillOf(page, root, Number(await canvasData(page, "emulatedNs")));
      const saved = async (act) => {
        const [download] = await Promise.all([page.waitForEvent("download"), act()]);
        return { name: download.suggestedFilename(), bytes: fs.readFileSync(await download.path()) };
      };
      for (const [how, act] of [["S", () => page.keyboard.press("s")], ["the control", () => page.click("#save")]]) {
        const file = await saved(act);
        const pixels = await canvasAndPng(page, file.bytes);
        const still = await canvasAndPng(page, stillBytes);
        const size = [file.bytes.readUInt32BE(16), file.bytes.readUInt32BE(20)];
        results.check(`${how} saves the picture: title1-YYYYMMDD-HHMMSS.png, 320x200, the pixels of title1-capture --png`,
                      /^title1-\d{8}-\d{6}\.png$/.test(file.name) && size.join("x") === "320x200" &&
                          pixels.png.every((v, i) => v === still.png[i]),
                      { name: file.name, size });
      }
      await context.close();

      const playing = await openPage(browser, site, {}, recordPcKeys, { pauseAt: [calibrationEndNs + 0.3e9] });
      await atPause(playing.page, async () => {
        await Promise.all([playing.page.waitForEvent("download"), playing.page.keyboard.press("s")]);
        await Promise.all([playing.page.waitForEvent("download"), playing.page.keyboard.press("Shift+S")]);
      });
      await waitForState(playing.page, ["ended", "error"], 30000);
      const endNs = Number(await canvasData(playing.page, "emulatedNs"));
      // (Shift itself goes over, as any key the page does not keep.)
      const handed = await playing.page.evaluate(() => window.pcKeys.filter((k) => k.code === "KeyS").length);
      results.check("S during the show saves, reaches the virtual PC as nothing and does not skip",
                    handed === 0 && endNs > nativeEndNs - 20e6 && record.errors.length === 0 &&
                        playing.record.errors.length === 0, { handed, endNs });
      await playing.context.close();
    };

    // With ?autoplay=0, or when the visitor prefers reduced motion, the page shows the finished
    // picture and "play", and plays only when asked (the control, Enter).
    const waitForVisitor = async () => {
      const summary = JSON.parse(execFileSync(capture, ["--summary"]));
      const holdNs = summary.phases.find((phase) => phase.name === "holdPicture").start * 1e9 + 0.1e9;
      const finished = stillOf(null, root, Math.round(holdNs));
      const ways = [
        { name: "?autoplay=0", url: site + "?autoplay=0", options: {}, ask: (page) => page.click("#play") },
        { name: "reduced motion", url: site, options: { reducedMotion: "reduce" }, ask: (page) => page.keyboard.press("Enter") },
      ];
      await Promise.all(ways.map(async ({ name, url, options, ask }) => {
        const { context, page, record } = await openPage(browser, url, options);
        await waitForState(page, ["ready", "error"], 30000);
        await page.waitForTimeout(500);  // long enough for a show that would start by itself
        const still = await canvasAndPng(page, finished);
        const differing = still.png.findIndex((v, i) => v !== still.shown[i]);
        results.check(`${name}: the finished picture and play, waiting`,
                      await canvasData(page, "state") === "ready" && Number(await canvasData(page, "frame")) === -1 &&
                          differing < 0 && await page.isVisible("#play") && await page.isVisible("#keys"),
                      { differing, state: await canvasData(page, "state") });
        await ask(page);
        await waitForEmulatedNs(page, 0.3e9);
        const playing = await canvasData(page, "state");
        results.check(`${name}: plays when asked, with no console error`,
                      ["playing", "ended"].includes(playing) && record.errors.length === 0,
                      { state: playing, errors: record.errors });
        await context.close();
      }));
    };

    // axe-core finds nothing in any state the visitor sees.
    const axe = async () => {
      const axePath = require.resolve("axe-core/axe.min.js");
      const states = [
        { name: "waiting for play", url: site + "?autoplay=0", state: "ready" },
        { name: "playing (held)", url: site + "?at=3.5", state: "held" },
        { name: "ended", url: site, state: "ended" },
        { name: "failed", url: (await serve(siteCopy(siteDir, path.join(root, "axe-no-wasm"), { [names.module]: null }))).origin + "/",
          state: "error" },
      ];
      await Promise.all(states.map(async ({ name, url, state }) => {
        const { context, page } = await openPage(browser, url);
        await waitForState(page, [state], 30000);
        await page.addScriptTag({ path: axePath });
        const violations = await page.evaluate(async () =>
          (await window.axe.run(document)).violations.map((v) => ({ id: v.id, nodes: v.nodes.map((n) => n.html) })));
        results.check(`axe-core: no violations ${name}`, violations.length === 0, violations);
        await context.close();
      }));
    };

    // Down to 320x180, no text runs under a control or off the screen: the message is above the
    // buttons, and what cannot fit scrolls into view.
    const smallViewports = async () => {
      const missing = await serve(siteCopy(siteDir, path.join(root, "small-no-js"), { [names.program]: null }));
      const states = [
        { name: "a failure", url: missing.origin + "/", state: "error" },
        { name: "waiting for play", url: site + "?autoplay=0", state: "ready", options: { reducedMotion: "reduce" } },
        { name: "ended", url: site, state: "ended" },
      ];
      const sizes = [[320, 180], [422, 195], [390, 844]];
      await Promise.all(sizes.flatMap(([width, height]) => states.map(async ({ name, url, state, options }) => {
        const { context, page } = await openPage(browser, url, { viewport: { width, height }, ...options });
        await waitForState(page, [state], 30000);
        const faults = await page.evaluate(layoutFaults);
        results.check(`${width}x${height}, ${name}: every text and control on the screen and clear of the others`,
                      faults.length === 0, faults);
        await context.close();
      })));
    };

    // Moments of every kind of change, each held and compared with title1-capture's still of
    // the same frame: the page redraws only the rows that changed since the picture it last
    // drew, over pictures it dropped, so a row left out shows here.
    const heldMoments = async () => {
      const moments = [
        ["the caption fading out (the palette changes)", "1.92"],
        ["the word sliding down (rows move)", "2.5"],
        ["the background glowing (the palette changes)", "4.24"],
        ["the frame fading in", "4.3"],
        ["the curtain closing (its edges move)", "5.5"],
      ];
      const pictures = await Promise.all(moments.map(async ([what, at]) => {
        const { context, page } = await openPage(browser, `${site}?at=${at}`);
        await waitForState(page, ["held", "error"], 60000);
        const emulatedNs = Number(await canvasData(page, "emulatedNs"));
        const exact = await canvasAndPng(page, stillOf(page, root, emulatedNs));
        await context.close();
        return { what, at, emulatedNs, differing: exact.png.findIndex((v, i) => v !== exact.shown[i]) };
      }));
      for (const { what, at, emulatedNs, differing } of pictures) {
        results.check(`held at ${at} s, ${what}: the canvas is title1-capture's still, pixel for pixel`,
                      differing < 0 && emulatedNs >= Number(at) * 1e9, { emulatedNs, differing });
      }
    };

    const held = async () => {
      // 1600x1200: the picture 5 across by 6 down, so each frame pixel is a block of screen pixels.
      const { context, page, record } = await openPage(browser, site + "?at=3.5", { viewport: { width: 1600, height: 1200 } });
      await waitForState(page, ["held", "error"], 30000);
      results.check("the page holds the pinned moment", await canvasData(page, "state") === "held");
      const emulatedNs = Number(await canvasData(page, "emulatedNs"));
      results.check("the pinned frame is the first completed at or after 3.5 s",
                    emulatedNs >= 3.5e9 && emulatedNs < 3.5e9 + 14.3e6, { emulatedNs });
      const pngBytes = stillOf(page, root, emulatedNs);
      const exact = await canvasAndPng(page, pngBytes);
      const differing = exact.png.findIndex((v, i) => v !== exact.shown[i]);
      const wordPixels = exact.png.filter((v, i) => i % 4 === 0 && v > 0).length;
      results.check("the canvas holds the title1-capture still of the same moment, pixel for pixel",
                    differing < 0 && wordPixels > 500 && exact.size.join("x") === "320x200",
                    { differing, wordPixels, size: exact.size });
      const big = await screenPicture(page, pngBytes);
      results.check("at 1600x1200 every screen pixel shows its frame pixel's colour",
                    big.off === 0 && big.w === 1600 && big.h === 1200, big);

      // Wider than 4:3, then fractional device scales: letterboxed, centred, on whole device
      // pixels, each screen pixel in the colour of a frame pixel under it.
      const sizes = [
        { name: "1000x700", viewport: { width: 1000, height: 700 }, deviceScaleFactor: 1 },
        { name: "1366x768 at 1.25", viewport: { width: 1366, height: 768 }, deviceScaleFactor: 1.25 },
        { name: "Pixel 5 landscape (2.75)", ...devices["Pixel 5 landscape"] },
      ];
      for (const { name, ...options } of sizes) {
        const scaled = await openPage(browser, site + "?at=3.5", options);
        await waitForState(scaled.page, ["held", "error"], 30000);
        const picture = await screenPicture(scaled.page, pngBytes);
        results.check(`${name}: the picture is 4:3, centred, on whole device pixels`,
                      picture.whole && fourThreeCentred(picture), picture);
        results.check(`${name}: at most 2 % of its screen pixels are off the frame's colours`,
                      picture.off <= 0.02 * picture.w * picture.h, picture);
        await scaled.context.close();
      }
      results.check("the page loads with no console error", record.errors.length === 0, record.errors);
      await context.close();

      // In the glow, palette steps fall inside a frame's scan-out: the rows as the beam saw them.
      const glow = await openPage(browser, site + "?at=4.23");
      await waitForState(glow.page, ["held", "error"], 30000);
      const glowNs = Number(await canvasData(glow.page, "emulatedNs"));
      const glowPicture = await canvasAndPng(glow.page, stillOf(glow.page, root, glowNs));
      const glowDiffering = glowPicture.png.findIndex((v, i) => v !== glowPicture.shown[i]);
      results.check("a frame scanned with several palettes is shown row by row as the still has it",
                    glowDiffering < 0, { glowNs, glowDiffering });
      await glow.context.close();

      const fetched = record.requests.map((url) => url.replace(/\?.*$/, ""));
      const allowed = new Set([site, ...names.all.map((f) => site + f)]);
      const once = [site, ...names.all.filter((f) => f !== names.icon).map((f) => site + f)];
      results.check("the page asks for its own files, each once, and nothing else",
                    fetched.every((url) => allowed.has(url)) &&
                        once.every((url) => fetched.filter((u) => u === url).length === 1), fetched);
    };

    const skipped = async () => {
      const { context, page, record } =
          await openPage(browser, site, {}, recordPcKeys, { pauseAt: [calibrationEndNs + 0.4e9] });
      await watchKeys(page);
      await atPause(page, () => pressOf(page, () => page.keyboard.press("Escape")));
      await waitForState(page, ["ended", "error"], 30000);
      const endNs = Number(await canvasData(page, "emulatedNs"));
      const press = await lastPress(page);
      results.check("Escape after the calibration closes the curtain and ends the show early",
                    await canvasData(page, "state") === "ended" && press && press.code === "Escape" &&
                        press.emulatedNs > calibrationEndNs && skippedBy(press.emulatedNs, endNs, nativeEndNs),
                    { endNs, nativeEndNs, press });
      const keys = await page.evaluate(() => window.keysSeen);
      results.check("the caught Escape is kept from the browser",
                    keys.length === 1 && keys[0].prevented, keys);
      const black = await page.$eval("#screen", (c) => {
        const data = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
        for (let i = 0; i < data.length; i += 4) if (data[i] || data[i + 1] || data[i + 2]) return false;
        return true;
      });
      const focused = await page.evaluate(() => document.activeElement && document.activeElement.id);
      results.check("the screen is left black, with a play again control that has the focus",
                    black && await page.isVisible("#again") && focused === "again", { black, focused });
      // The first frame the replay makes, however late this test looks.
      await page.keyboard.press("Enter");
      await waitForState(page, ["playing", "ended"], 10000);
      await page.waitForFunction(() => window.runFirstFrames.length === 2, null, { timeout: 10000, polling: 20 });
      const firstFrame = await page.evaluate(() => window.runFirstFrames[1]);
      results.check("Enter on play again starts the show from the beginning",
                    firstFrame === 0, { firstFrame });
      results.check("the skipped run has no console error", record.errors.length === 0, record.errors);
      await context.close();
    };

    // A click on the picture is Space with no modifiers, only once the skip keys are armed; F,
    // the control and a double click are full screen and hand the virtual PC nothing.
    const pointer = async () => {
      const { context, page, record } = await openPage(browser, site + slow.query, {}, recordPcKeys,
                                                       { pauseAt: [0.5e9, calibrationEndNs + 0.3e9] });
      const early = await atPause(page, () => pressOf(page, () => page.click("#screen")));
      results.check("a click during the calibration is one Space with no modifiers",
                    early.code === "Space" && early.modifiers === 0 && early.emulatedNs < 0.9e9, early);
      const count = () => page.evaluate(() => window.pcKeys.length);
      const keysBefore = await count();
      const keysAfterDouble = await atPause(page, async () => {
        await doubleClick(page, "#screen");
        await page.waitForFunction(() => document.fullscreenElement !== null, null, { timeout: 5000, polling: 20 })
            .catch(async (error) => {
              const clicks = await page.evaluate(() => window.clicksSeen);
              throw new Error(`no full screen after the double click: ${JSON.stringify(clicks)}\n${error.stack}`);
            });
        // Past the double click time, when a click taken for a single one would have gone over.
        await page.waitForTimeout(400);
        const keys = await count();
        results.check("a double click switches full screen, reaches the virtual PC as nothing and does not skip",
                      keys === keysBefore && await canvasData(page, "state") === "playing",
                      { keysBefore, keysAfterDouble: keys, state: await canvasData(page, "state") });
        await pressOf(page, () => page.click("#screen"));
        return keys;
      });
      await waitForState(page, ["ended", "error"], 30000);
      const endNs = Number(await canvasData(page, "emulatedNs"));
      const last = await lastPress(page);
      results.check("a click on the picture after the calibration skips as Space does",
                    await canvasData(page, "state") === "ended" &&
                        skippedBy(last.emulatedNs, endNs, slow.endNs, slow.curtainNs) &&
                        await count() === keysAfterDouble + 1 && last.code === "Space" && last.modifiers === 0,
                    { endNs, last });
      results.check("the clicked run has no console error", record.errors.length === 0, record.errors);
      await context.close();

      // F and the control, on a page of their own so that the skip above comes early in its show.
      const other = await openPage(browser, site, {}, recordPcKeys, { pauseAt: [calibrationEndNs + 0.3e9] });
      await atPause(other.page, async () => {
        await other.page.keyboard.press("f");
        await other.page.waitForFunction(() => document.getElementById("fullscreen").textContent === "leave full screen",
                                         null, { timeout: 5000, polling: 20 });
        await other.page.click("#fullscreen");
        await other.page.waitForFunction(() => document.fullscreenElement === null, null, { timeout: 5000, polling: 20 });
        const handed = await other.page.evaluate(() => window.pcKeys.length);
        results.check("F and the full screen control switch full screen, reach the virtual PC as nothing and do not skip",
                      handed === 0 && await canvasData(other.page, "state") === "playing",
                      { handed, state: await canvasData(other.page, "state") });
      });
      await other.context.close();
    };

    // Phones, both ways up: a tap skips only after the calibration; the picture is 4:3 and centred.
    const phones = async () => {
      await Promise.all(["Pixel 5", "iPhone 13 landscape", "iPhone 13", "Pixel 5 landscape"].map(async (name) => {
        const { context, page, record } = await openPage(browser, site, devices[name], recordPcKeys,
                                                         { pauseAt: [0.5e9, calibrationEndNs + 0.4e9] });
        const tap = () => pressOf(page, () => page.tap("#screen"));
        const early = await atPause(page, tap);
        const last = await atPause(page, tap);
        await waitForState(page, ["ended", "error"], 30000);
        const endNs = Number(await canvasData(page, "emulatedNs"));
        results.check(`${name}: a tap during the calibration does nothing, one after it skips`,
                      early.emulatedNs < 0.9e9 && last.emulatedNs > calibrationEndNs &&
                          await canvasData(page, "state") === "ended" && skippedBy(last.emulatedNs, endNs, nativeEndNs),
                      { early, endNs, last });
        const box = await page.$eval("#screen", (c) => {
          const r = c.getBoundingClientRect();
          return { device: [r.left, r.top].map((v) => v * devicePixelRatio), w: r.width * devicePixelRatio,
                   h: r.height * devicePixelRatio, view: [innerWidth * devicePixelRatio, innerHeight * devicePixelRatio] };
        });
        results.check(`${name}: the picture is 4:3 and centred`, fourThreeCentred(box), box);
        results.check(`${name}: no console error`, record.errors.length === 0, record.errors);
        await context.close();
      }));
    };

    const illegal = async () => {
      const { context, page, record } = await openPage(browser, site + "?illegal=1.5");
      await waitForState(page, ["error", "ended"], 30000);
      const text = await page.textContent("#status-text");
      results.check("Illegal function call is shown in the page, with play again",
                    await canvasData(page, "state") === "error" && text === "Illegal function call" &&
                        await page.isVisible("#message") && await page.isVisible("#again"), { text });
      results.check("Illegal function call is on the console",
                    record.errors.includes("Illegal function call"), record.errors);
      await context.close();
    };

    const noWebAssembly = async () => {
      const { context, page, record } =
          await openPage(browser, site, undefined, () => { delete window.WebAssembly; });
      await waitForState(page, ["unsupported", "error", "playing"], 10000);
      const text = await page.textContent("#status-text");
      results.check("a browser without WebAssembly gets a plain message",
                    await canvasData(page, "state") === "unsupported" &&
                        /WebAssembly/.test(text) && await page.isVisible("#message") &&
                        !record.requests.some((url) => url.endsWith(names.program) || url.endsWith(names.module)),
                    { text, requests: record.requests });
      await context.close();
    };

    // Every failure the page can tell shows one plain message, with "try again" where a reload
    // can help, and never a message of the toolchain or a stack trace.
    const failures = async () => {
      const wasm = fs.readFileSync(path.join(siteDir, names.module));
      const damaged = Buffer.from(wasm);
      damaged.fill(0x5a, 64, 4096);
      const broken = (name, changes) => siteCopy(siteDir, path.join(root, name), changes);
      // The show's clock fails once it runs, as a fault inside the program would.
      const crashAfterStart = { inShow: `{
        const now = performance.now.bind(performance);
        const start = now();
        performance.now = () => {
          if (now() - start > 1500) throw new Error("the clock broke");
          return now();
        };
      }` };
      const cases = [
        { name: "the module missing", folder: broken("no-wasm", { [names.module]: null }), text: /missing/, retry: true },
        { name: "the module damaged", folder: broken("bad-wasm", { [names.module]: damaged }), text: /damaged/, retry: true },
        { name: "the module cut short", folder: broken("short-wasm", { [names.module]: wasm.subarray(0, 5000) }), text: /damaged/, retry: true },
        { name: "the loader missing", folder: broken("no-js", { [names.program]: null }), text: /missing/, retry: true },
        { name: "a crash of the show", folder: served, at: "show/", before: recordPcKeys, beforeArg: crashAfterStart,
          text: /stopped/, retry: true },
        { name: "the worker's script missing", folder: broken("no-worker", { [names.worker]: null }), text: /missing/, retry: true },
        { name: "the site opened from the disk", file: path.join(path.resolve(siteDir), "index.html"), text: /title1\.html/, retry: false },
      ];
      await Promise.all(cases.map(async (c) => {
        const url = c.file ? "file://" + c.file : (await serve(c.folder)).origin + "/" + (c.at || "");
        const { context, page, record } = await openPage(browser, url, undefined, c.before, c.beforeArg);
        await waitForState(page, ["error"], 30000);
        const text = await page.textContent("#status-text");
        const visible = await page.evaluate(() => document.body.innerText);
        results.check(`${c.name}: a plain message${c.retry ? " and try again" : ""}`,
                      c.text.test(text) && await page.isVisible("#status-text") &&
                          await page.isVisible("#retry") === c.retry &&
                          !/abort|emscripten|assertions|error:|\bat \w|\.js:\d/i.test(visible),
                      { text, visible, errors: record.errors });
        results.check(`${c.name}: the details are on the console`, record.errors.length > 0, record.errors);
        await context.close();
      }));
    };

    // Servers that send the module as another type, or none, or compressed: it plays, with no
    // console error, and the module is fetched once.
    const anyServer = async () => {
      const kinds = [
        { name: "application/octet-stream", options: { wasmType: "application/octet-stream" } },
        { name: "no Content-Type", options: { wasmType: null } },
        { name: "text/plain, gzip-encoded", options: { wasmType: "text/plain", gzip: true } },
      ];
      await Promise.all(kinds.map(async ({ name, options }) => {
        const other = await serve(siteDir, options);
        const { context, page, record } = await openPage(browser, other.origin + "/");
        await waitForEmulatedNs(page, 0.5e9);
        const wasmFetches = other.requests.filter((p) => p.endsWith(".wasm")).length;
        results.check(`a server that sends the module as ${name}: it plays, fetched once, with no console error`,
                      wasmFetches === 1 && record.errors.length === 0 && other.requests.filter((p) => p !== "/" + names.icon).length === names.all.length,
                      { requests: other.requests, errors: record.errors });
        await context.close();
      }));
    };

    // The single file: within its size, playing from the disk and from a server on its own.
    const singleFile = async () => {
      const single = path.join(path.resolve(siteDir), "title1.html");
      const bytes = fs.readFileSync(single);
      const gzipped = zlib.gzipSync(bytes, { level: 9 }).length;
      results.check("title1.html is at most 200 KB, 80 KB gzipped",
                    bytes.length <= 200 * 1024 && gzipped <= 80 * 1024, { raw: bytes.length, gzipped });
      const alone = siteCopy(siteDir, path.join(root, "single"), Object.fromEntries(["index.html", ...names.all].map((f) => [f, null])));
      const other = await serve(alone);
      for (const [name, url] of [["opened from the disk", "file://" + single], ["served alone", other.origin + "/title1.html"]]) {
        const { context, page, record } =
            await openPage(browser, url, {}, recordPcKeys, { pauseAt: [calibrationEndNs + 0.3e9] });
        await atPause(page, () => pressOf(page, () => page.keyboard.press("Space")));
        await waitForState(page, ["ended", "error"], 30000);
        const endNs = Number(await canvasData(page, "emulatedNs"));
        const press = await lastPress(page);
        results.check(`title1.html ${name}: plays and Space skips, with no console error`,
                      await canvasData(page, "state") === "ended" && press && press.code === "Space" &&
                          skippedBy(press.emulatedNs, endNs, nativeEndNs) && record.errors.length === 0,
                      { endNs, press, errors: record.errors });
        // (Its worker comes from its own text, by a blob: URL.)
        results.check(`title1.html ${name}: asks for nothing else`,
                      record.requests.filter((url) => !url.startsWith("blob:")).length === 1, record.requests);
        await context.close();
      }
    };

    // A browser that gives the page no worker: the same show runs on the page, and the keys
    // and their catching work as in a worker.
    const noWorker = async () => {
      const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
      await context.addInitScript(() => { delete window.Worker; });
      await context.addInitScript(recordPcKeys, { pauseAt: [calibrationEndNs + 0.3e9] });
      const page = await context.newPage();
      const errors = [];
      page.on("console", (message) => { if (message.type() === "error") errors.push(message.text()); });
      await page.goto(site);
      await watchKeys(page);
      await atPause(page, () => pressOf(page, () => page.keyboard.press("Space")));
      await waitForState(page, ["ended", "error"], 30000);
      const endNs = Number(await canvasData(page, "emulatedNs"));
      const press = await lastPress(page);
      const stats = JSON.parse(await canvasData(page, "stats") || "{}");
      const keys = await page.evaluate(() => window.keysSeen);
      results.check("without workers the show plays on the page, and a caught Space skips it, kept from the browser",
                    stats.thread === "page" && press && press.code === "Space" && skippedBy(press.emulatedNs, endNs, nativeEndNs) &&
                        keys.length === 1 && keys[0].prevented && errors.length === 0,
                    { thread: stats.thread, press, endNs, keys, errors });
      await context.close();
    };

    // A slow link: the page's name and "loading…" from the first paint, then progress.
    const slowLink = async () => {
      const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
      // What the message says at each rendering step, from the first: seen by the page itself,
      // so that a busy machine cannot make this test look too late.
      await context.addInitScript(() => {
        window.messages = [];
        const step = () => {
          const message = document.getElementById("message");
          if (message) {
            const text = message.hidden ? "" : message.innerText;
            if (window.messages[window.messages.length - 1] !== text) window.messages.push(text);
          }
          if (document.getElementById("screen")?.dataset.state !== "playing") requestAnimationFrame(step);
        };
        requestAnimationFrame(step);
      });
      const page = await context.newPage();
      const cdp = await context.newCDPSession(page);
      await cdp.send("Network.emulateNetworkConditions",
                     { offline: false, latency: 100, downloadThroughput: 60000, uploadThroughput: 60000 });
      await page.goto(site, { waitUntil: "commit" });
      await waitForState(page, ["playing"], 30000);
      const messages = await page.evaluate(() => window.messages);
      results.check("on a slow link the page says its name and loading… from the first paint, then its progress",
                    /title1/.test(messages[0]) && /loading…/.test(messages[0]) &&
                        messages.some((text) => /loading… [1-9]\d* %/.test(text)) &&
                        !(await page.isVisible("#message")),
                    { messages });
      await context.close();
    };

    const basics = async () => {
      const { context, page } = await openPage(browser, site + "?at=0.2");
      const facts = await page.evaluate(() => ({
        lang: document.documentElement.lang,
        title: document.title,
        description: document.querySelector('meta[name="description"]')?.content || "",
        viewport: document.querySelector('meta[name="viewport"]')?.content || "",
        role: document.getElementById("screen").getAttribute("role"),
        label: document.getElementById("screen").getAttribute("aria-label") || "",
        about: document.getElementById(document.getElementById("screen").getAttribute("aria-describedby") || "x")?.textContent || "",
        unnamedButtons: [...document.querySelectorAll("button")].filter((b) => !b.textContent.trim()).length,
        inMain: ["screen", "message", "actions", "controls"].every((id) => document.getElementById(id).closest("main")),
        aboutHidden: document.getElementById("about").hidden,
      }));
      // Browsers look for the encoding in the first 1,024 bytes only.
      const charsetAt = ["index.html", "title1.html"].map((name) =>
        fs.readFileSync(path.join(siteDir, name)).indexOf('<meta charset="utf-8">'));
      results.check("both pages declare their encoding in their first 1,024 bytes",
                    charsetAt.every((at) => at >= 0 && at < 1000), charsetAt);
      results.check("the picture, its text and the controls are in <main>; the description is read once, as the picture's",
                    facts.inMain && facts.aboutHidden, facts);
      results.check("the page has a language, a title and a description that say what it is, and a described picture",
                    facts.lang === "en" && /title1/.test(facts.title) && facts.title.length > 20 &&
                        facts.description.length > 60 && /width=device-width/.test(facts.viewport) &&
                        facts.role === "img" && facts.label.length > 0 && facts.about.length > 100 &&
                        facts.unnamedButtons === 0, facts);
      await context.close();
    };

    const stalled = async () => {
      const { context, page } = await openPage(browser, site, {}, recordPcKeys, { pauseAt: [1.5e9] });
      await page.waitForFunction(showPaused, null, { timeout: 30000, polling: 20 });
      // The page cannot run for 1.5 s, as in a throttled background tab; then it goes on at
      // its pace from where it was, instead of racing through the time it missed.
      const before = await page.evaluate(() => {
        const start = performance.now();
        while (performance.now() - start < 1500) continue;
        window.testPause.release();
        return [performance.now(), window.title1.emulatedNs];
      });
      await page.waitForTimeout(500);
      const after = await page.evaluate(
          () => [performance.now(), window.title1.emulatedNs]);
      const wallMs = after[0] - before[0];
      const emulatedMs = (after[1] - before[1]) / 1e6;
      results.check("after a stall the show goes on at its pace, without racing",
                    emulatedMs > 0 && emulatedMs < wallMs + 300, { wallMs, emulatedMs });
      await waitForState(page, ["ended", "error"], 60000);
      const stats = JSON.parse(await canvasData(page, "stats"));
      results.check("the stall moved the pacer's anchor", stats.anchorMoves >= 1, stats);
      await context.close();
    };

    // Alone, for its timing: the CPU slowed down six times. The page still paints as the show
    // goes on and answers a key; the figures themselves are the benchmark's.
    const slowCpu = async () => {
      const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
      await context.addInitScript(recordPcKeys, { keysAt: [{ atNs: 3e9, code: "Escape" }] });
      await context.addInitScript(() => {
        window.paintedAt = [];
        let last = null;
        const step = () => {
          const canvas = document.getElementById("screen");
          if (canvas && canvas.dataset.state === "playing" && window.title1.frame !== last) {
            last = window.title1.frame;
            window.paintedAt.push(performance.now());
          }
          requestAnimationFrame(step);
        };
        requestAnimationFrame(step);
      });
      const page = await context.newPage();
      const cdp = await context.newCDPSession(page);
      await cdp.send("Emulation.setCPUThrottlingRate", { rate: 6 });
      await page.goto(site);
      await waitForState(page, ["ended", "error"], 60000);
      const painted = await page.evaluate(() => window.paintedAt);
      let gapMs = 0;
      for (let i = 1; i < painted.length; ++i) gapMs = Math.max(gapMs, painted[i] - painted[i - 1]);
      const endNs = Number(await canvasData(page, "emulatedNs"));
      const press = await lastPress(page);
      results.check("with the CPU six times slower the picture never stands still for 700 ms and Escape skips",
                    gapMs < 700 && press && skippedBy(press.emulatedNs, endNs, nativeEndNs),
                    { gapMs, painted: painted.length, endNs, press });
      await context.close();
    };

    // Last and alone, for its timing: the whole show, through keys that must not skip it.
    const wholeShow = async () => {
      const atNs = calibrationEndNs + 0.4e9;
      const { context, page, record } = await openPage(browser, site, {}, recordPcKeys, {
        keysAt: [{ atNs, code: "Escape", init: { modifierNumLock: true } },
                 { atNs, code: "Space", init: { modifierCapsLock: true } },
                 { atNs, code: "Escape", whileHidden: true }],
      });
      await waitForState(page, ["ended", "error"], 60000);
      const endNs = Number(await canvasData(page, "emulatedNs"));
      results.check("Escape with Num Lock on, Space with Caps Lock on and a key while hidden do not skip",
                    await canvasData(page, "state") === "ended" && endNs > nativeEndNs - 20e6,
                    { endNs, nativeEndNs });
      const keys = await page.evaluate(() => window.keysSent);
      results.check("keys the show does not catch go on to the browser",
                    keys.length === 3 && keys.every((k) => !k.prevented && k.state === "playing"), keys);
      // As the page measured it, however late this test saw the end.
      const stats = JSON.parse(await canvasData(page, "stats"));
      const wallMs = (1 + stats.pacingError) * nativeEndNs / 1e6;
      results.check("the show ends by itself in about its emulated duration",
                    wallMs > 0.95 * nativeEndNs / 1e6 && wallMs < 3 * nativeEndNs / 1e6 + 5000,
                    { wallMs, emulatedMs: nativeEndNs / 1e6 });
      results.check("the whole show has no console error", record.errors.length === 0, record.errors);
      const main = await page.evaluate(() => ({ module: typeof window.Module, workers: window.workersMade }));
      results.check("the show ran in a worker: the page's main thread has no program",
                    stats.thread === "worker" && main.module === "undefined" && main.workers === 1, { thread: stats.thread, ...main });
      console.log("frame timing in Chromium: " + JSON.stringify({
        framesPresented: stats.framesPresented,
        anchorMoves: stats.anchorMoves,
        pacingError: stats.pacingError,
        releaseLatenessMs: stats.releaseJitterMs,
        paintDelayMs: stats.paintDelayMs,
        picturesDrawn: stats.picturesDrawn,
        picturesDropped: stats.picturesDropped,
      }));
      await context.close();
    };

    await runCases(results, { held, heldMoments, skipped, pointer, illegal, noWebAssembly, failures, anyServer, singleFile,
                              noWorker, basics, stalled, hashedNames, strictPolicy, savePicture, waitForVisitor, axe });
    await runCases(results, { phones, slowLink, smallViewports });
    await runCases(results, { slowCpu });
    await runCases(results, { wholeShow });
  } finally {
    await browser.close();
    for (const s of servers) await s.stop();
    fs.rmSync(root, { recursive: true, force: true });
  }
  process.exit(results.finish());
}

main();
