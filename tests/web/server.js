// A private static file server for the web tests and the benchmark: node's own http module on a
// free loopback port, serving one folder, with the Content-Type of a .wasm file chosen by the
// caller (the right one, what a server that does not know the type sends, or none: null) and an optional
// gzip encoding, as real servers send it. Every request is logged for the tests to count.
"use strict";

const fs = require("node:fs");
const http = require("node:http");
const path = require("node:path");
const zlib = require("node:zlib");

const types = {
  ".html": "text/html; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".svg": "image/svg+xml",
  ".js": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
};

// Serves `root` on 127.0.0.1; resolves to { origin, requests, stop }.
// `headers` go with every answer (a Content-Security-Policy, say).
function startServer(root, { wasmType = types[".wasm"], gzip = false, headers: extra = {} } = {}) {
  const requests = [];
  root = path.resolve(root);
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, "http://localhost");
    requests.push(url.pathname);
    let file = path.join(root, decodeURIComponent(url.pathname));
    if (!file.startsWith(root)) {
      response.writeHead(403).end();
      return;
    }
    if (url.pathname.endsWith("/")) file = path.join(file, "index.html");
    fs.readFile(file, (error, body) => {
      if (error) {
        response.writeHead(404, { "Content-Type": "text/plain" }).end("not found");
        return;
      }
      const extension = path.extname(file);
      const type = extension === ".wasm" ? wasmType : types[extension] || "application/octet-stream";
      const headers = { ...extra, ...(type === null ? {} : { "Content-Type": type }) };
      if (gzip && /gzip/.test(request.headers["accept-encoding"] || "")) {
        body = zlib.gzipSync(body, { level: 9 });
        headers["Content-Encoding"] = "gzip";
      }
      headers["Content-Length"] = body.length;
      response.writeHead(200, headers).end(body);
    });
  });
  return new Promise((resolve, reject) => {
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      resolve({
        origin: `http://127.0.0.1:${server.address().port}`,
        requests,
        stop: () => new Promise((done) => { server.closeAllConnections(); server.close(done); }),
      });
    });
  });
}

module.exports = { startServer };
