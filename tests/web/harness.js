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

// A run that nothing skipped ends at exactly the native run's emulated instant; one skipped
// before the last 0.3 s of the held picture (the curtain then runs from the press, not from its
// own start) ends earlier than that by more than this.
const skipMarginNs = 0.3e9;

module.exports.siteCopy = siteCopy;
module.exports.skipMarginNs = skipMarginNs;
module.exports.stateIn = stateIn;
