// The site served by Debian's nginx with the site owners' configuration from their notes (the
// ```nginx block of docs/web.md, run as it stands but for the folder): the program and
// the page's files gzip-encoded and cached for good, index.html revalidated, the policy sent;
// in Chromium the page plays under it, shows its progress while the encoded program arrives on
// a slow link, and a visitor who comes back after a new build gets the new program.
//
// Usage: node nginx_test.js SITE_DIR
"use strict";

const { execFileSync, spawn } = require("node:child_process");
const fs = require("node:fs");
const http = require("node:http");
const net = require("node:net");
const os = require("node:os");
const path = require("node:path");
const { chromium } = require("playwright-core");
const { Results, findOnPath, runCases, siteNames } = require("./harness");

const [siteDir] = process.argv.slice(2);
if (!siteDir) {
  console.error("usage: node nginx_test.js SITE_DIR");
  process.exit(2);
}
const notes = path.join(__dirname, "../../docs/web.md");
const nginx = findOnPath("nginx") || ["/usr/sbin/nginx"].find((p) => fs.existsSync(p));

function location(folder) {
  const match = fs.readFileSync(notes, "utf8").match(/```nginx\n([\s\S]*?)```/);
  if (!match) throw new Error(`${notes} has no nginx snippet`);
  return match[1].replace(/alias \/srv\/title1\/;/, `alias ${folder}/;`);
}

const freePort = () => new Promise((resolve, reject) => {
  const probe = net.createServer();
  probe.on("error", reject);
  probe.listen(0, "127.0.0.1", () => {
    const { port } = probe.address();
    probe.close(() => resolve(port));
  });
});

// nginx in the foreground, in one process, with every file it writes in `root`.
async function startNginx(root, folder) {
  for (let attempt = 0; ; ++attempt) {
    const port = await freePort();
    const conf = path.join(root, "nginx.conf");
    const temp = (name) => `${name}_temp_path ${path.join(root, name)};`;
    fs.writeFileSync(conf, `daemon off;
master_process off;
pid ${path.join(root, "nginx.pid")};
error_log ${path.join(root, "error.log")} warn;
events {}
http {
    include /etc/nginx/mime.types;
    access_log off;
    ${["client_body", "proxy", "fastcgi", "uwsgi", "scgi"].map(temp).join("\n    ")}
    server {
        listen 127.0.0.1:${port};
${location(folder)}
    }
}
`);
    execFileSync(nginx, ["-t", "-q", "-p", root, "-c", conf]);
    const child = spawn(nginx, ["-p", root, "-c", conf], { stdio: "ignore" });
    const up = await new Promise((resolve) => {
      const tryConnect = (left) => {
        const socket = net.connect(port, "127.0.0.1", () => { socket.end(); resolve(true); });
        socket.on("error", () => (left > 0 && child.exitCode === null ? setTimeout(() => tryConnect(left - 1), 50) : resolve(false)));
      };
      tryConnect(200);
    });
    if (up) return { origin: `http://127.0.0.1:${port}`, stop: () => child.kill() };
    child.kill();
    if (attempt >= 2) throw new Error("nginx did not start: " + fs.readFileSync(path.join(root, "error.log"), "utf8"));
  }
}

const get = (url, headers = {}) => new Promise((resolve, reject) => {
  http.get(url, { headers }, (response) => {
    response.resume();
    response.on("end", () => resolve(response));
  }).on("error", reject);
});

async function main() {
  const results = new Results();
  const root = fs.mkdtempSync(path.join(os.tmpdir(), "title1-nginx-"));
  fs.chmodSync(root, 0o755);
  // The served folder is a link, so that a new build can take its place.
  const served = path.join(root, "title1");
  fs.symlinkSync(path.resolve(siteDir), served);
  const server = await startNginx(root, served);
  const site = server.origin + "/title1/";
  const names = siteNames(siteDir);
  const browser = await chromium.launch({ executablePath: findOnPath("chromium"), args: ["--no-sandbox"] });
  try {
    await runCases(results, {
      async headers() {
        const gzip = { "Accept-Encoding": "gzip" };
        const page = await get(site, gzip);
        const program = await Promise.all([names.program, names.module, names.page, names.worker, names.style].map((n) => get(site + n, gzip)));
        const policy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'";
        results.check("index.html: no-cache and the policy",
                      page.statusCode === 200 && page.headers["cache-control"] === "no-cache" &&
                          page.headers["content-security-policy"] === policy,
                      page.headers);
        results.check("the program and the page's files: gzip, cached for good, the .wasm as application/wasm",
                      program.every((r) => r.statusCode === 200 && r.headers["content-encoding"] === "gzip" &&
                                           /immutable/.test(r.headers["cache-control"])) &&
                          program[1].headers["content-type"] === "application/wasm",
                      program.map((r) => r.headers));
      },
      async singleFile() {
        const context = await browser.newContext();
        const page = await context.newPage();
        const errors = [];
        page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
        const response = await page.goto(site + "title1.html");
        await page.waitForFunction(() => window.title1 && window.title1.emulatedNs >= 0.3e9, null, { timeout: 60000, polling: 20 });
        results.check("title1.html through nginx: no-cache, gzip, and it plays with no console error",
                      response.headers()["cache-control"] === "no-cache" && response.headers()["content-encoding"] === "gzip" &&
                          errors.length === 0, { headers: response.headers(), errors });
        await context.close();
      },
      async plays() {
        const context = await browser.newContext();
        // What the message says at each rendering step while loading, seen by the page itself.
        await context.addInitScript(() => {
          window.messages = [];
          const step = () => {
            const text = document.getElementById("status-text")?.textContent;
            if (text && window.messages[window.messages.length - 1] !== text) window.messages.push(text);
            if (document.getElementById("screen")?.dataset.state !== "playing") requestAnimationFrame(step);
          };
          requestAnimationFrame(step);
        });
        const page = await context.newPage();
        const errors = [];
        page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
        const cdp = await context.newCDPSession(page);
        await cdp.send("Network.emulateNetworkConditions",
                       { offline: false, latency: 100, downloadThroughput: 30000, uploadThroughput: 30000 });
        await page.goto(site);
        // (A function, not a string: the page's policy forbids evaluating strings.)
        const stateIs = (states) => states.includes(document.getElementById("screen")?.dataset.state);
        await page.waitForFunction(stateIs, ["playing"], { timeout: 60000, polling: 20 });
        const messages = await page.evaluate(() => window.messages);
        results.check("through nginx the page plays with no console error, showing its progress as the encoded program arrives",
                      errors.length === 0 && messages.some((text) => /loading… [1-9]\d? %/.test(text)), { messages, errors });
        await cdp.send("Network.emulateNetworkConditions",
                       { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });

        // A new build with a changed program: the visitor's next visit loads it.
        const rebuilt = path.join(root, "rebuilt");
        // The module with a custom section added: still a valid module, with new bytes.
        const customSection = Buffer.from([0, 5, 4, ...Buffer.from("test")]);
        const changedWasm = path.join(root, "changed.wasm");
        fs.writeFileSync(changedWasm, Buffer.concat([fs.readFileSync(path.join(siteDir, names.module)), customSection]));
        execFileSync("node", [path.join(__dirname, "../../hosts/web/make_site.js"), path.join(__dirname, "../../web"),
                              path.join(siteDir, names.program), changedWasm, rebuilt, rebuilt + ".policy"]);
        fs.unlinkSync(served);
        fs.symlinkSync(rebuilt, served);
        const fetched = [];
        page.on("request", (request) => fetched.push(request.url()));
        await page.goto(site);
        await page.waitForFunction(stateIs, ["playing", "error"], { timeout: 60000, polling: 20 });
        const newModule = siteNames(rebuilt).module;
        results.check("after a new build the next visit fetches and plays the new program",
                      fetched.includes(site + newModule) && await page.$eval("#screen", (c) => c.dataset.state) === "playing",
                      { newModule, fetched });
        await context.close();
      },
    });
  } finally {
    await browser.close();
    server.stop();
    fs.rmSync(root, { recursive: true, force: true });
  }
  process.exit(results.finish());
}

// nginx with the notes' configuration, for measurements too (Lighthouse).
module.exports = { startNginx };

if (require.main === module) {
  main().catch((error) => {
    console.error(`nginx_test.js: ${error && error.stack || error}`);
    process.exit(1);
  });
}
