// Makes the site from the page's source files and the program:
//   index.html            the page, naming the files below; served with no-cache
//   title1-page.H.js      the page's script         } H is the start of the file's SHA-256,
//   title1-worker.H.js    the worker's script       } so that a changed file has a new name
//   title1.H.css          its style                 }
//   title1-icon.H.svg     its icon                  } and may be cached for good
//   title1-web.H.js/.wasm the program
//   title1.html           the single-file page: everything above inside it, so that the one
//                         file plays from a disk (file://, where a page may load nothing beside
//                         it) or served from anywhere
// index.html has no inline script or style and no data: URL, so that a strict
// Content-Security-Policy allows it; the single file's inline parts are allowed by their
// hashes, which this prints with the policy it needs (and writes to POLICY_FILE).
//
// In the single file the module goes in deflated and in base64, which the page unpacks with the
// browser's DecompressionStream; the worker's script and the loader go in as one function,
// whose text the page makes a worker of (from a blob: URL, which the policy allows as
// worker-src), or which it calls to run the show on the page; the worker's script calls the
// loader (self.title1Loader) with the Module object it has set up.
//
// Usage: node make_site.js WEB_DIR LOADER_JS MODULE_WASM SITE_DIR POLICY_FILE
"use strict";

const crypto = require("node:crypto");
const fs = require("node:fs");
const path = require("node:path");
const zlib = require("node:zlib");

const [webDir, loaderPath, modulePath, siteDir, policyPath] = process.argv.slice(2);
if (!policyPath) {
  console.error("usage: node make_site.js WEB_DIR LOADER_JS MODULE_WASM SITE_DIR POLICY_FILE");
  process.exit(2);
}
function fail(text) {
  console.error("make_site.js: " + text);
  process.exit(1);
}

const read = (file) => fs.readFileSync(file);
const page = read(path.join(webDir, "index.html")).toString("utf8");
const style = read(path.join(webDir, "title1.css"));
const script = read(path.join(webDir, "title1-page.js"));
const worker = read(path.join(webDir, "title1-worker.js"));
const icon = read(path.join(webDir, "title1-icon.svg"));
const loader = read(loaderPath);
const wasm = read(modulePath);

const contentName = (name, bytes) => {
  const extension = path.extname(name);
  const hash = crypto.createHash("sha256").update(bytes).digest("hex").slice(0, 12);
  return `${path.basename(name, extension)}.${hash}${extension}`;
};
const files = {
  style: { source: "title1.css", bytes: style },
  script: { source: "title1-page.js", bytes: script },
  worker: { source: "title1-worker.js", bytes: worker },
  icon: { source: "title1-icon.svg", bytes: icon },
  loader: { source: "title1-web.js", bytes: loader },
  wasm: { source: "title1-web.wasm", bytes: wasm },
};
for (const file of Object.values(files)) file.name = contentName(file.source, file.bytes);

// Each of the page's references to a source file, replaced once: a page that no longer names a
// file where it is expected stops the build rather than making a site that cannot load it.
function replaceOnce(text, from, to) {
  const at = text.indexOf(from);
  if (at < 0 || text.indexOf(from, at + 1) >= 0) fail(`web/index.html must hold ${from} once`);
  return text.slice(0, at) + to + text.slice(at + from.length);
}
const styleLink = `<link rel="stylesheet" href="${files.style.source}">`;
const iconLink = `<link rel="icon" href="${files.icon.source}" type="image/svg+xml">`;
const scriptTagPattern = /<script src="title1-page\.js"[^>]*><\/script>/;
const scriptTag = page.match(scriptTagPattern);
if (!scriptTag) fail("web/index.html has no <script src=\"title1-page.js\" ...></script>");

let site = replaceOnce(page, styleLink, `<link rel="stylesheet" href="${files.style.name}">`);
site = replaceOnce(site, iconLink, `<link rel="icon" href="${files.icon.name}" type="image/svg+xml">`);
site = replaceOnce(site, scriptTag[0], scriptTag[0]
    .replace(`src="${files.script.source}"`, `src="${files.script.name}"`)
    .replace(`data-worker="${files.worker.source}"`, `data-worker="${files.worker.name}"`)
    .replace(`data-program="${files.loader.source}"`, `data-program="${files.loader.name}"`)
    .replace(`data-module="${files.wasm.source}"`, `data-module="${files.wasm.name}"`)
    .replace('data-module-bytes="0"', `data-module-bytes="${wasm.length}"`));
for (const file of Object.values(files)) {
  if (site.includes(`"${file.source}"`)) fail(`index.html still names ${file.source}`);
}

// The single file: the program, the style and the script inline.
if ([loader, script, worker].some((code) => /<\/script/i.test(code.toString("utf8")))) {
  fail("a script contains </script and cannot go inside the page");
}
if (/<\/style/i.test(style.toString("utf8"))) fail("the style contains </style and cannot go inside the page");
const packed = zlib.deflateSync(wasm, { level: 9 }).toString("base64");
// The loader's own "var Module = typeof Module != ..." then takes the argument.
const programCode = `window.title1Program={wasm:"${packed}",source:function(){${worker}\n` +
                    `self.title1Loader=function(Module){${loader}\n};}};`;
const styleCode = `\n${style}`;
const scriptCode = `\n${script}`;
let single = replaceOnce(page, styleLink, `<style>${styleCode}</style>`);
single = replaceOnce(single, iconLink, '<link rel="icon" href="data:,">');
single = replaceOnce(single, scriptTag[0], `<script>${programCode}</script>\n<script>${scriptCode}</script>`);
// The page's opening comment speaks of the files beside it; the single file has none.
single = single.replace(/(<meta charset="utf-8">\n)<!--[\s\S]*?-->\n/, "$1");

const sha = (text) => `'sha256-${crypto.createHash("sha256").update(text, "utf8").digest("base64")}'`;
const policy = `default-src 'none'; script-src ${sha(programCode)} ${sha(scriptCode)} 'wasm-unsafe-eval'; ` +
               `worker-src blob:; style-src ${sha(styleCode)}; img-src data:`;

// Written into a fresh folder that then takes the site's place, so that a failed build leaves
// no half site and a new build leaves no old names behind.
const fresh = `${siteDir}.${process.pid}.tmp`;
fs.rmSync(fresh, { recursive: true, force: true });
fs.mkdirSync(fresh, { recursive: true });
fs.writeFileSync(path.join(fresh, "index.html"), site);
for (const file of Object.values(files)) fs.writeFileSync(path.join(fresh, file.name), file.bytes);
fs.writeFileSync(path.join(fresh, "title1.html"), single);
const old = `${siteDir}.${process.pid}.old`;
if (fs.existsSync(siteDir)) fs.renameSync(siteDir, old);
fs.renameSync(fresh, siteDir);
fs.rmSync(old, { recursive: true, force: true });
fs.writeFileSync(policyPath, policy + "\n");
console.log(`title1.html needs: Content-Security-Policy: ${policy}`);
