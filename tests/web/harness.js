// What the web tests share: counting checks, finding programs, writing emulated instants.
"use strict";

const fs = require("node:fs");
const path = require("node:path");

class Results {
  constructor() {
    this.passed = 0;
    this.failed = 0;
  }
  // Counts a check; a failed one is reported with what was seen.
  check(name, ok, seen) {
    if (ok) {
      ++this.passed;
      console.log("ok: " + name);
    } else {
      ++this.failed;
      console.log("FAIL: " + name + (seen === undefined ? "" : "\n  seen: " + JSON.stringify(seen)));
    }
  }
  // Prints the closing line and returns the exit status.
  finish() {
    console.log(`${this.passed} passed, ${this.failed} failed`);
    return this.failed === 0 ? 0 : 1;
  }
}

// The full path of a program on PATH, or null.
function findOnPath(name) {
  for (const folder of (process.env.PATH || "").split(path.delimiter)) {
    const candidate = path.join(folder, name);
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      return candidate;
    } catch {
      // not in this folder
    }
  }
  return null;
}

// Whole nanoseconds as title1-capture's SECONDS ("3.514285714").
function formatSeconds(ns) {
  const whole = Math.floor(ns / 1e9);
  return `${whole}.${String(ns - whole * 1e9).padStart(9, "0")}`;
}

module.exports = { Results, findOnPath, formatSeconds };

// A copy of the site in a fresh folder, with some of its files changed: `changes` maps a file
// name to new contents, or to null to leave the file out.
function siteCopy(siteDir, into, changes = {}) {
  fs.mkdirSync(into, { recursive: true });
  for (const name of fs.readdirSync(siteDir)) {
    if (changes[name] === null) continue;
    fs.writeFileSync(path.join(into, name), changes[name] ?? fs.readFileSync(path.join(siteDir, name)));
  }
  return into;
}

// A page expression: whether its state is one of `states`.
const stateIn = (states) =>
  `${JSON.stringify(states)}.includes(document.getElementById("screen")?.dataset.state)`;


module.exports.siteCopy = siteCopy;
module.exports.stateIn = stateIn;

// Records every press the page hands to the virtual PC (code, modifier bits, the emulated
// instant of the last frame then) in window.pcKeys, from the page's start, and the number of
// the first frame of each run in window.runFirstFrames: runs before the page's script and
// wraps the key entry point of the Module object the show sets up, in the show's worker (every
// worker the page makes first runs the same hook, which reports to the page by messages) or on
// the page where the show runs there.
//
// `options.pauseAt` lists emulated instants at which the show stops at its next frame boundary
// until the test calls resumeShow, each the next time the show reaches it (a replay reaches it
// again). The page goes on meanwhile: it draws, takes keys and taps, runs its timers. So a test
// acts inside the show however late a busy machine runs the test itself. `options.keysAt` lists
// keydown events ({ atNs, code, init, whileHidden }) the page itself sends at the first
// rendering step at or after their instant, for a test that must not stop the show;
// window.keysSent tells, for each, whether the page kept it from the browser and the page's
// state then. `options.inShow` is code run where the show runs, before it loads (a fault to
// put into it, say).
function recordPcKeys(options = {}) {
  window.pcKeys = [];
  window.clicksSeen = [];
  window.addEventListener("click", (event) => window.clicksSeen.push(
      { target: event.target.id, detail: event.detail, at: Math.round(event.timeStamp),
        now: Math.round(performance.now()) }), true);
  window.runFirstFrames = [];
  window.workersMade = 0;
  const keys = (options.keysAt || []).slice();
  window.testPause = { pausedNs: null, release: null };
  window.keysSent = [];
  // In the show's global (a worker's or the page's): `report` takes what it saw.
  function hookShow(scope, options, report) {
    const pauses = (options.pauseAt || []).slice();
    let module;
    let lastNs = -1, shownNs = -1, runStarting = false, release = null;
    scope.title1TestResume = () => {
      const go = release;
      release = null;
      if (go) go();
    };
    const holdWhenDue = async () => {
      const ns = shownNs;
      const crossed = pauses.length > 0 && lastNs < pauses[0] && ns >= pauses[0];
      lastNs = ns;
      if (!crossed) return;
      pauses.shift();
      await new Promise((go) => {
        release = go;
        report({ pausedNs: ns });
      });
    };
    Object.defineProperty(scope, "Module", {
      configurable: true,
      get: () => module,
      set: (m) => {
        if (m === module) return;  // the loader's own "var Module = ... Module"
        if (module === undefined && options.inShow) (0, eval)(options.inShow);
        module = m;
        let keyDown;
        const watched = (length, modifiers, ms) => {
          const buffer = m._title1KeyCodeBuffer();
          report({ press: { code: String.fromCharCode(...m.HEAPU8.subarray(buffer, buffer + length)),
                            modifiers, emulatedNs: shownNs } });
          return keyDown(length, modifiers, ms);
        };
        // The loader sets the entry point, and replaces it on its first call.
        Object.defineProperty(m, "_title1KeyDown",
                              { configurable: true, get: () => watched, set: (f) => { keyDown = f; } });
        const { showFrame, setState } = m.page;
        m.page.setState = (state) => {
          if (state === "playing") runStarting = true;
          return setState(state);
        };
        m.page.showFrame = (...args) => {
          shownNs = args[4];
          if (runStarting) report({ runFirstFrame: args[3] });
          runStarting = false;
          return showFrame(...args);
        };
        // The run waits at a frame boundary through one of these two.
        for (const name of ["sleep", "giveWay"]) {
          const wait = m.page[name];
          m.page[name] = async (...args) => {
            await holdWhenDue();
            return wait(...args);
          };
        }
      },
    });
  }
  const told = (report, resume) => {
    if (report.press) window.pcKeys.push({ ...report.press, arrivedMs: Math.round(performance.now()) });
    if (report.runFirstFrame !== undefined) window.runFirstFrames.push(report.runFirstFrame);
    if (report.pausedNs !== undefined) {
      window.testPause = { pausedNs: report.pausedNs, release: () => {
        window.testPause = { pausedNs: null, release: null };
        resume();
      } };
    }
  };
  // On the page: the show sets up window.Module only where it runs on the page.
  hookShow(window, options, (report) => told(report, () => window.title1TestResume()));
  // In a worker: its script comes after the hook, from a blob: URL; only where the test asks
  // for something of the show, as a site's policy may refuse blob: workers.
  const RealWorker = window.Worker;
  const wanted = (options.pauseAt || []).length > 0 || keys.length > 0 || options.inShow;
  if (typeof RealWorker === "function" && wanted) {
    const blobs = new Map();
    const createObjectURL = URL.createObjectURL;
    URL.createObjectURL = (object) => {
      const url = createObjectURL.call(URL, object);
      if (object instanceof Blob) blobs.set(url, object);
      return url;
    };
    const hook = `(${hookShow})(self, ${JSON.stringify(options)}, (report) => self.postMessage({ title1Test: report }));\n` +
                 'self.addEventListener("message", (event) => { if (event.data && event.data.title1Test === "resume") self.title1TestResume(); });\n';
    window.Worker = function Worker(url, workerOptions) {
      const href = String(url);
      const script = blobs.has(href) ? blobs.get(href) : `importScripts(${JSON.stringify(new URL(href, document.baseURI).href)});`;
      const worker = new RealWorker(createObjectURL.call(URL, new Blob([hook, script], { type: "text/javascript" })), workerOptions);
      ++window.workersMade;
      worker.addEventListener("message", (event) => {
        if (event.data && event.data.title1Test) told(event.data.title1Test, () => worker.postMessage({ title1Test: "resume" }));
      });
      return worker;
    };
    window.Worker.prototype = RealWorker.prototype;
  }
  const sendDueKeys = () => {
    while (keys.length > 0 && window.title1 && window.title1.emulatedNs >= keys[0].atNs) {
      const { code, init, whileHidden } = keys.shift();
      const event = new KeyboardEvent("keydown", { code, key: code, bubbles: true, cancelable: true, ...init });
      const state = document.getElementById("screen").dataset.state;
      if (whileHidden) Object.defineProperty(document, "hidden", { get: () => true, configurable: true });
      window.dispatchEvent(event);
      if (whileHidden) delete document.hidden;
      window.keysSent.push({ code, prevented: event.defaultPrevented, state });
    }
    if (keys.length > 0) requestAnimationFrame(sendDueKeys);
  };
  if (keys.length > 0) requestAnimationFrame(sendDueKeys);
}

// A page expression: whether the show is stopped at a pause of recordPcKeys.
const showPaused = "window.testPause.pausedNs !== null";
// In the page: lets a paused show go on.
const resumeShow = () => window.testPause.release();

// Whether a run that ended at `endNs` was cut short by a skip key the page handed over at
// `pressNs` (the instant of the frame shown then; the virtual PC catches it at the next frame
// boundary): the curtain, closed or started again by the key, ends the run about 0.6 s later,
// and a run that nothing skipped ends at the last frame before the native run's end. Judged from
// the instant the press really reached the show, however late a busy machine delivered it.
// `curtainNs` is how long the curtain takes (its length on the machine the page emulates).
const skippedBy = (pressNs, endNs, nativeEndNs, curtainNs = 0.58e9) =>
  endNs - pressNs > curtainNs - 0.1e9 && endNs - pressNs < curtainNs + 0.3e9 &&
  (endNs < nativeEndNs - 0.015e9 || endNs > nativeEndNs);
// The last press the page handed to the virtual PC (window.pcKeys, from recordPcKeys).
const lastPress = (page) => page.evaluate(() => window.pcKeys[window.pcKeys.length - 1] || null);

module.exports.recordPcKeys = recordPcKeys;
module.exports.showPaused = showPaused;
module.exports.resumeShow = resumeShow;
module.exports.skippedBy = skippedBy;
module.exports.lastPress = lastPress;

// The names of the site's own files, as its index.html gives them (they carry a hash of their
// contents): { page, style, icon, worker, program, module, all }, where all lists every file
// the page loads.
function siteNames(siteDir) {
  const html = fs.readFileSync(path.join(siteDir, "index.html"), "utf8");
  const find = (pattern, what) => {
    const match = html.match(pattern);
    if (!match) throw new Error(`index.html names no ${what}`);
    return match[1];
  };
  const names = {
    page: find(/<script src="([^"]+)"/, "page script"),
    style: find(/<link rel="stylesheet" href="([^"]+)"/, "style"),
    icon: find(/<link rel="icon" href="([^"]+)"/, "icon"),
    worker: find(/data-worker="([^"]+)"/, "worker script"),
    program: find(/data-program="([^"]+)"/, "program"),
    module: find(/data-module="([^"]+)"/, "module"),
  };
  names.all = [names.page, names.style, names.icon, names.worker, names.program, names.module];
  return names;
}

// Runs named test cases (async functions) side by side, four at once or as many as the machine
// has cores if fewer: more pages at once in one browser starve some of them for many seconds on
// a busy machine. One that throws is a failed check under its own name, and the others run on.
// TITLE1_WEB_CASES (names, comma-separated) runs only those, for a developer chasing one case.
async function runCases(results, cases) {
  const only = (process.env.TITLE1_WEB_CASES || "").split(",").filter((name) => name !== "");
  const waiting = Object.entries(cases).filter(([name]) => only.length === 0 || only.includes(name));
  const lane = async () => {
    while (waiting.length > 0) {
      const [name, run] = waiting.shift();
      try {
        await run();
      } catch (error) {
        results.check(`${name}: ran to the end`, false, String(error && error.stack || error));
      }
    }
  };
  const lanes = Math.max(2, Math.min(4, require("node:os").availableParallelism()));
  await Promise.all(Array.from({ length: lanes }, lane));
}

module.exports.siteNames = siteNames;
module.exports.runCases = runCases;

// In the page: what of its texts and controls is off the screen or under another control, each
// first scrolled into view as a visitor would (the panel scrolls when it cannot fit).
function layoutFaults() {
  const shown = (el) => el.getClientRects().length > 0;
  const texts = [...document.querySelectorAll("#message h1, #status-text, #keys")].filter(shown);
  const controls = [...document.querySelectorAll("button, a")].filter(shown);
  const meet = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  const out = [];
  for (const el of [...texts, ...controls]) {
    el.scrollIntoView({ block: "nearest", inline: "nearest" });
    const box = el.getBoundingClientRect();
    if (box.top < 0 || box.left < 0 || box.bottom > innerHeight + 0.5 || box.right > innerWidth + 0.5) {
      out.push(`${el.id || el.tagName} off the screen`);
    }
    for (const control of controls) {
      if (control !== el && !control.contains(el) && !el.contains(control) && meet(box, control.getBoundingClientRect())) {
        out.push(`${el.id || el.tagName} under ${control.id}`);
      }
    }
  }
  return out;
}

module.exports.layoutFaults = layoutFaults;
