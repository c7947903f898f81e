// The GIF of the whole show as a browser decodes it: Debian's Chromium, headless, reads every
// frame with its ImageDecoder, and each composited picture must be the one ffmpeg's decoder
// makes (the recording tests hold ffmpeg's and giflib's pictures against the scan-out), with
// the frames' delays adding up to the show's length.
//
// Usage: node gif_test.js TITLE1_CAPTURE
"use strict";

const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const http = require("node:http");
const os = require("node:os");
const path = require("node:path");
const { chromium } = require("playwright-core");
const { Results, findOnPath } = require("./harness");

const [capture] = process.argv.slice(2);
if (!capture) {
  console.error("usage: node gif_test.js TITLE1_CAPTURE");
  process.exit(2);
}

// ffmpeg's framecrc sum of each frame as 8-bit RGB, "0x" and eight hex digits.
function ffmpegSums(gifPath) {
  const text = execFileSync("ffmpeg", ["-v", "error", "-nostdin", "-i", gifPath, "-fps_mode",
                                       "passthrough", "-pix_fmt", "rgb24", "-f", "framecrc", "-"],
                            { encoding: "utf8", maxBuffer: 1 << 24 });
  return text.split("\n").filter((line) => line && !line.startsWith("#"))
      .map((line) => line.trim().split(/,\s*/).pop());
}

// In the page: every frame decoded, drawn and summed as ffmpeg sums it (Adler-32 from 0 over
// the RGB bytes), with its duration.
async function decodeInPage(page) {
  return page.evaluate(async () => {
    const data = await (await fetch("show.gif")).arrayBuffer();
    const decoder = new ImageDecoder({ data, type: "image/gif" });
    await decoder.tracks.ready;
    const count = decoder.tracks.selectedTrack.frameCount;
    const sums = [];
    let durationUs = 0;
    for (let i = 0; i < count; ++i) {
      const { image } = await decoder.decode({ frameIndex: i });
      const canvas = new OffscreenCanvas(image.displayWidth, image.displayHeight);
      const context = canvas.getContext("2d");
      context.drawImage(image, 0, 0);
      const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
      let a = 0, b = 0;
      for (let p = 0; p < pixels.length; p += 4) {
        for (let c = 0; c < 3; ++c) {
          a = (a + pixels[p + c]) % 65521;
          b = (b + a) % 65521;
        }
      }
      sums.push("0x" + ((b * 65536 + a) >>> 0).toString(16).padStart(8, "0"));
      durationUs += image.duration;
      image.close();
    }
    return { sums, durationUs };
  });
}

async function main() {
  const results = new Results();
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "title1-gif-"));
  const gifPath = path.join(work, "show.gif");
  const summary = JSON.parse(execFileSync(capture, ["--gif", gifPath, "--summary"]));
  const gif = fs.readFileSync(gifPath);
  // A secure context (a loopback origin) for ImageDecoder; the page itself is empty.
  const server = http.createServer((request, response) => {
    const isGif = request.url === "/show.gif";
    response.writeHead(200, { "Content-Type": isGif ? "image/gif" : "text/html" });
    response.end(isGif ? gif : "<!doctype html><title>gif</title>");
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const browser = await chromium.launch({ executablePath: findOnPath("chromium"),
                                          args: ["--no-sandbox"] });
  try {
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    const decoded = await decodeInPage(page);
    const expected = ffmpegSums(gifPath);
    results.check("Chromium decodes as many frames as ffmpeg",
                  decoded.sums.length === expected.length && expected.length > 100,
                  [decoded.sums.length, expected.length]);
    const first = decoded.sums.findIndex((sum, i) => sum !== expected[i]);
    results.check("every frame Chromium composites is ffmpeg's picture", first < 0,
                  first < 0 ? undefined : { frame: first, chromium: decoded.sums[first],
                                            ffmpeg: expected[first] });
    const showUs = summary.duration * 1e6;
    results.check("the delays add up to the show within a hundredth of a second",
                  Math.abs(decoded.durationUs - showUs) <= 10000, [decoded.durationUs, showUs]);
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
  process.exit(results.finish());
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
