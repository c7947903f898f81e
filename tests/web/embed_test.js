// The page embedded in another site, in Chromium and in Firefox ESR (puppeteer-core over the
// DevTools protocol and over WebDriver BiDi): a blog on one origin with a text field at the top
// and, 1,500 px below, the site on another origin in the iframe of the embed snippet from the
// site owners' notes, and a second iframe that does not allow full screen. The visitor types in
// the field; the show waits until it is seen, plays, ends while the visitor is back at the
// field, and leaves the blog's focus, text and scroll alone. Full screen where allowed; "open in
// a new tab" where not.
//
// Usage: node embed_test.js chromium|firefox SITE_DIR
"use strict";

const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const puppeteer = require("puppeteer-core");
const { Results, findOnPath, runCases } = require("./harness");
const { startServer } = require("./server");

const [browserName, siteDir] = process.argv.slice(2);
if (!["chromium", "firefox"].includes(browserName) || !siteDir) {
  console.error("usage: node embed_test.js chromium|firefox SITE_DIR");
  process.exit(2);
}
const notes = path.join(__dirname, "../../docs/web.md");

// The embed snippet of the site owners' notes, with the site's address put in.
function snippet(siteUrl) {
  const text = fs.readFileSync(notes, "utf8");
  const match = text.match(/```html\n(<iframe[\s\S]*?<\/iframe>)\n```/);
  if (!match) throw new Error(`${notes} has no embed snippet`);
  return match[1].replace(/src="[^"]*"/, `src="${siteUrl}"`);
}

async function launch(root) {
  if (browserName === "chromium") {
    return puppeteer.launch({ browser: "chrome", executablePath: findOnPath("chromium"), headless: true,
                              args: ["--no-sandbox"], userDataDir: path.join(root, "profile") });
  }
  return puppeteer.launch({ browser: "firefox", protocol: "webDriverBiDi", headless: true,
                            executablePath: findOnPath("firefox-esr") || findOnPath("firefox"),
                            userDataDir: path.join(root, "profile"), env: { ...process.env, HOME: root } });
}

const state = (frame) => frame.evaluate(() => document.getElementById("screen").dataset.state);
const waitForState = (frame, states, timeout = 60000) =>
  frame.waitForFunction((wanted) => wanted.includes(document.getElementById("screen")?.dataset.state),
                        { timeout, polling: 50 }, states);

async function main() {
  const results = new Results();
  const root = fs.mkdtempSync(path.join(os.tmpdir(), `title1-embed-${browserName}-`));
  const site = await startServer(siteDir);
  const blogDir = path.join(root, "blog");
  fs.mkdirSync(blogDir);
  fs.writeFileSync(path.join(blogDir, "index.html"), `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>a blog</title><link rel="stylesheet" href="blog.css"></head>
<body>
<p><label>a comment <input id="field"></label></p>
<div class="gap"></div>
${snippet(site.origin + "/?frame=allowed")}
<div class="gap"></div>
<iframe src="${site.origin}/?frame=refused" title="title1 without full screen" width="640" height="480"></iframe>
<div class="gap"></div>
</body></html>`);
  fs.writeFileSync(path.join(blogDir, "blog.css"), ".gap { height: 1500px; }\n");
  const blog = await startServer(blogDir);
  const browser = await launch(root);
  const label = browserName === "chromium" ? "Chromium" : "Firefox";
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1024, height: 768 });
    await page.goto(blog.origin + "/");
    const frameOf = async (which) => {
      for (let i = 0; i < 200; ++i) {
        const frame = page.frames().find((f) => f.url().includes(`frame=${which}`));
        if (frame) return frame;
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
      throw new Error(`no ${which} frame`);
    };
    const allowed = await frameOf("allowed");
    const refused = await frameOf("refused");

    await runCases(results, {
      async seenAndFocus() {
        await page.click("#field");
        await page.keyboard.type("abc");
        await waitForState(allowed, ["ready", "error"]);
        // Long enough for a show that would start unseen.
        await new Promise((resolve) => setTimeout(resolve, 1000));
        results.check(`${label}: off the screen the show waits, ready`,
                      await state(allowed) === "ready" &&
                          await allowed.evaluate(() => window.title1.frame) === -1,
                      await state(allowed));
        await page.evaluate(() => window.scrollTo(0, document.querySelector("iframe").offsetTop - 100));
        await waitForState(allowed, ["playing", "ended", "error"]);
        results.check(`${label}: scrolled into view, the show plays`, await state(allowed) !== "error");
        await page.evaluate(() => window.scrollTo(0, 0));
        await waitForState(allowed, ["ended", "error"]);
        const blogState = await page.evaluate(() => ({
          focused: document.activeElement && document.activeElement.id, value: document.getElementById("field").value,
          scrollY: window.scrollY,
        }));
        results.check(`${label}: when the show ends, the blog keeps its focus, its text and its scroll`,
                      blogState.focused === "field" && blogState.value === "abc" && blogState.scrollY === 0, blogState);
        await page.keyboard.press(" ");
        const value = await page.evaluate(() => document.getElementById("field").value);
        results.check(`${label}: the visitor's next Space types a space`, value === "abc ", { value });
        results.check(`${label}: the end is told in the page's live region`,
                      /ended/.test(await allowed.evaluate(() => document.getElementById("message").textContent)));
      },
      async fullscreen() {
        await waitForState(refused, ["ready", "playing", "ended", "error"]);
        const controls = (frame) => frame.evaluate(() => ({
          fullscreen: !document.getElementById("fullscreen").hidden,
          newTab: document.getElementById("newtab").hidden ? null : document.getElementById("newtab").href,
        }));
        const where = await controls(allowed);
        const not = await controls(refused);
        results.check(`${label}: allow="fullscreen" gives full screen; without it, open in a new tab`,
                      where.fullscreen && where.newTab === null && !not.fullscreen &&
                          not.newTab === site.origin + "/?frame=refused", { allowed: where, refused: not });
      },
    });
    await page.close();
  } finally {
    await browser.close();
    await site.stop();
    await blog.stop();
    fs.rmSync(root, { recursive: true, force: true });
  }
  process.exit(results.finish());
}

main().catch((error) => {
  console.error(`embed_test.js: ${error && error.stack || error}`);
  process.exit(1);
});
