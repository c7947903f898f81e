// The web build's virtual PC against the native one: the same run, with the same scripted keys
// and pass cost, must give the same JSON Lines trace, byte for byte, from the WebAssembly build
// under node (title1-web-trace.js) and from title1-capture --trace.
//
// Usage: node trace_test.js TITLE1_WEB_TRACE_JS TITLE1_CAPTURE
"use strict";

const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { Results } = require("./harness");

const [webTrace, capture] = process.argv.slice(2);
if (!webTrace || !capture) {
  console.error("usage: node trace_test.js TITLE1_WEB_TRACE_JS TITLE1_CAPTURE");
  process.exit(2);
}

// Runs that take the main paths: a whole show, skips at different phases and a restart of the
// curtain, keys that must be ignored, and the ends of the calibration's range.
const cases = [
  { name: "the whole show", args: [] },
  { name: "Escape during the slide", args: ["--key", "esc@2.5"] },
  { name: "Enter while the word is drawn, Space restarting the curtain",
    args: ["--key", "enter@1.2", "--key", "space@1.3"] },
  { name: "keypad Enter during the credits", args: ["--key", "kp-enter@3.4"] },
  { name: "keys in shift states that do not skip",
    args: ["--key", "esc+numlock@2", "--key", "space+shift@2.2", "--key", "enter+capslock@3"] },
  { name: "a key during the calibration", args: ["--key", "esc@0.5"] },
  { name: "a slow machine", args: ["--loops-per-second", "3000"] },
  { name: "no passes at all", args: ["--loops-per-second", "0"] },
  { name: "a counting loop that runs out", args: ["--loops-per-second", "1000000"] },
];

function firstDifference(a, b) {
  const left = a.split("\n");
  const right = b.split("\n");
  for (let i = 0; i < Math.max(left.length, right.length); ++i) {
    if (left[i] !== right[i]) return { line: i + 1, web: left[i], native: right[i] };
  }
  return null;
}

const results = new Results();
const folder = fs.mkdtempSync(path.join(os.tmpdir(), "title1-web-trace-"));
try {
  for (const { name, args } of cases) {
    const nativePath = path.join(folder, "native.jsonl");
    execFileSync(capture, [...args, "--trace", nativePath]);
    const native = fs.readFileSync(nativePath, "utf8");
    const web = execFileSync("node", [webTrace, ...args], { encoding: "utf8", maxBuffer: 1 << 28 });
    const difference = web === native ? null : firstDifference(web, native);
    results.check(`${name}: the same trace on both targets`, difference === null && native.length > 0,
                  difference);
  }
} catch (error) {
  results.check("every run finished", false, String(error));
} finally {
  fs.rmSync(folder, { recursive: true, force: true });
}
process.exit(results.finish());
