// Makes the single-file page: the web page with its program inside it, so that the one file
// plays when opened from a disk (file://, where a page may load nothing beside it) or served
// from anywhere. The module goes in deflated and in base64, which the page unpacks with the
// browser's DecompressionStream; the loader script goes in as a function the page calls with
// its Module object once it has set that up.
//
// Usage: node single_file.js PAGE_HTML LOADER_JS MODULE_WASM OUTPUT_HTML
"use strict";

const fs = require("node:fs");
const path = require("node:path");
const zlib = require("node:zlib");

const [pagePath, loaderPath, modulePath, outputPath] = process.argv.slice(2);
if (!outputPath) {
  console.error("usage: node single_file.js PAGE_HTML LOADER_JS MODULE_WASM OUTPUT_HTML");
  process.exit(2);
}
const marker = "<!--title1-program-->";
const page = fs.readFileSync(pagePath, "utf8");
const loader = fs.readFileSync(loaderPath, "utf8");
if (!page.includes(marker)) {
  console.error(`single_file.js: ${pagePath} has no ${marker} to put the program at`);
  process.exit(1);
}
if (/<\/script/i.test(loader)) {
  console.error(`single_file.js: ${loaderPath} contains </script and cannot go inside the page`);
  process.exit(1);
}
const packed = zlib.deflateSync(fs.readFileSync(modulePath), { level: 9 }).toString("base64");
// The loader's own "var Module = typeof Module != ..." then takes the argument.
const program = `<script>window.title1Program={wasm:"${packed}",run:function(Module){${loader}\n}};</script>`;
// The page's opening comment speaks of the files beside it; the single file has none.
const single = page.replace(/^(<!doctype html>\n)<!--[\s\S]*?-->\n/i, "$1").replace(marker, () => program);

// Written under a temporary name and renamed, so that a failed build leaves no half file.
const temporary = path.join(path.dirname(outputPath), `.${path.basename(outputPath)}.${process.pid}.tmp`);
fs.writeFileSync(temporary, single);
fs.renameSync(temporary, outputPath);
