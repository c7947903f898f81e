// The page's script. The show runs in a worker of the page (title1-worker.js, which loads the
// program title1-web.js and .wasm, all named in this script's element, or all inside the page
// itself in the single-file build), or on the page itself where the browser gives it no
// worker; the same script talks to this one over one port either way. It hands over the rows
// each picture changed, at most once per rendering step, drawn as they come and shown at the
// browser's next step: putImageData into a 320x200 canvas that CSS scales to the largest 4:3 rectangle of whole
// device pixels, nearest neighbour. Keys, a tap on the picture (as Space), the controls, F and
// S go through here; which keys the show catches, and so keeps from the browser, it is told.
//
// The show starts once at least half the picture is in view on a visible page; with
// ?autoplay=0, or when the visitor prefers reduced motion, the page shows the finished picture
// and waits for "play". The page takes the focus only while its own document has it, and never
// scrolls anything: embedded in another site, it leaves that site's focus and scroll alone.
//
// For tests and benchmarks the canvas carries the page's state and, at the end of a run, its
// figures (data-state, data-stats, whose "thread" says where the show ran: "worker" or
// "page"), and window.title1 the last frame's number and emulated
// instant (frame, emulatedNs), which change every frame and so stay out of the document. Three
// address settings exist for the tests: ?at=S holds the first frame completed at or after S
// emulated seconds; ?illegal=S makes the run fail there with "Illegal function call";
// ?loops=N plays it on a machine whose speed measures N loops a second (title1-capture
// --loops-per-second), so 1000 makes a fifteen-second show.
"use strict";
(function () {
  const width = 320, height = 200;
  const element = (id) => document.getElementById(id);
  const canvas = element("screen");
  const panel = element("panel");
  const message = element("message");
  const statusText = element("status-text");
  const progress = element("progress");
  const play = element("play");
  const again = element("again");
  const retry = element("retry");
  const keysHelp = element("keys");
  const save = element("save");
  const fullscreen = element("fullscreen");
  const newTab = element("newtab");
  const embedded = window.title1Program;  // the single-file build's program, if this is it
  const names = (document.currentScript && document.currentScript.dataset) || {};
  const programName = names.program || "title1-web.js";
  const moduleName = names.module || "title1-web.wasm";
  const workerName = names.worker || "title1-worker.js";
  const moduleBytes = Number(names.moduleBytes) || 0;
  const shown = window.title1 = { frame: -1, emulatedNs: -1 };
  const context = canvas.getContext("2d", { alpha: false });
  const query = new URLSearchParams(window.location.search);
  const reducedMotion = window.matchMedia && window.matchMedia("(prefers-reduced-motion: reduce)").matches;
  // Asked to wait for the visitor: by the address, or by the visitor's wish for less motion.
  const waitForVisitor = query.get("autoplay") === "0" || reducedMotion;
  let running = false;
  let started = false;       // the first run has begun
  let start = null;          // lets the first run start, while it waits
  let program = null;        // the port to the show: { postMessage(message, transfer) }
  let thread = null;         // where the show runs: "worker" or "page"
  // Rows of pictures waiting for the rendering step, oldest first: { top, image }.
  const waiting = [];
  let waitingSince = 0;      // when the oldest of them was made
  let caught = new Map();    // KeyboardEvent.code -> the modifier combinations the show catches
  const figures = { drawn: 0, paintDelaysMs: [] };

  // A failure the page tells the visitor of in plain words; `details` go to the console.
  class Failure extends Error {
    constructor(text, canRetry, details) {
      super(text);
      this.canRetry = canRetry;
      this.details = details;
    }
  }

  const setState = (state) => { canvas.dataset.state = state; };
  const state = () => canvas.dataset.state;
  // The focus moves only within a document that already has it, and nothing scrolls for it: a
  // page embedding this one keeps its own focus and scroll.
  function focusOurs(button) {
    if (document.hasFocus()) button.focus({ preventScroll: true });
  }
  // The panel shows the message (and the buttons and key help given); hidden, the picture is
  // all there is.
  function showPanel(text, { buttons = [], help = false } = {}) {
    statusText.textContent = text;
    progress.hidden = true;
    for (const button of [play, again, retry]) button.hidden = !buttons.includes(button);
    keysHelp.hidden = !help;
    message.hidden = false;
    panel.hidden = false;
  }
  function hidePanel() {
    panel.hidden = true;
    panel.classList.remove("over-still");
    for (const button of [play, again, retry]) button.hidden = true;
  }
  // A failure the visitor can do nothing about but try again or go elsewhere: the details go to
  // the console only. One failure is told; later ones repeat it and are left alone.
  function fail(newState, text, canRetry, details) {
    if (state() === "error" || state() === "unsupported") return;
    if (details !== undefined) console.error("title1:", details);
    running = false;
    blank();
    setState(newState);
    showPanel(text, { buttons: canRetry ? [retry] : [] });
    if (canRetry) focusOurs(retry);
  }
  retry.addEventListener("click", () => window.location.reload());

  const fromFile = window.location.protocol === "file:";
  const cannotLoadHere = fromFile
      ? "This page cannot load the rest of the show when it is opened from a file. Open title1.html instead, which holds the whole show, or put this folder on a web server."
      : "The show could not be loaded. Check the connection and try again.";

  if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function") {
    fail("unsupported", "This browser cannot play the show: it needs WebAssembly.", false);
    return;
  }

  // A site's Content-Security-Policy that refuses the program (its script, its fetch, or
  // compiling WebAssembly, here or in the worker) before the show has started: said in a plain
  // sentence, in place of whatever failure the refusal caused. One that refuses the worker
  // alone refuses nothing: the show then runs on the page.
  const refusable = /^(script-src|connect-src|default-src)/;
  function refused(directive, blocked) {
    if (started || !refusable.test(directive)) return;
    if (state() === "error") setState("loading");  // replace the failure the refusal caused
    fail("error", "The show cannot start here: this site's security policy (Content-Security-Policy) does not allow it.",
         false, `the policy's ${directive} refused ${blocked || "something"}`);
  }
  document.addEventListener("securitypolicyviolation", (event) =>
    refused(event.effectiveDirective || event.violatedDirective || "", event.blockedURI));

  // Layout: the largest 4:3 rectangle of whole device pixels in the viewport, its corner on a
  // device pixel, so that nearest-neighbour scaling gives every screen pixel one of the frame's
  // own colours. Mode 13h pixels are 1.2 times taller than wide, as on the monitor.
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const viewWidth = Math.max(1, Math.round(window.innerWidth * ratio));
    const viewHeight = Math.max(1, Math.round(window.innerHeight * ratio));
    let w = viewWidth, h = Math.floor(viewWidth * 3 / 4);
    if (h > viewHeight) {
      h = viewHeight;
      w = Math.floor(viewHeight * 4 / 3);
    }
    const style = canvas.style;
    style.left = Math.floor((viewWidth - w) / 2) / ratio + "px";
    style.top = Math.floor((viewHeight - h) / 2) / ratio + "px";
    style.width = w / ratio + "px";
    style.height = h / ratio + "px";
  }
  window.addEventListener("resize", layout);
  layout();

  // Drawing: the show hands over the rows each picture changed, at most once per rendering
  // step: while the picture moves, the show sleeps until the next step (its worker's own, or
  // the page's, which this page then tells it of) and makes every frame due by then, and a run
  // that is behind (it gives way instead of sleeping) hands them over no more often. The page
  // draws them as they come, and the browser shows them at its next step. A hidden page draws
  // nothing: what comes meanwhile waits for its next step, and a picture whose rows a newer one
  // covers is dropped.
  function draw() {
    if (waiting.length === 0) return;
    for (const rows of waiting) context.putImageData(rows.image, 0, rows.top);
    ++figures.drawn;
    figures.paintDelaysMs.push(performance.now() - waitingSince);
    waiting.length = 0;
  }
  function picture(top, bottom, bytes, madeAt) {
    if (waiting.length === 0) waitingSince = madeAt;
    // Rows the new ones cover need not be drawn.
    for (let i = waiting.length - 1; i >= 0; --i) {
      if (waiting[i].top >= top && waiting[i].top + waiting[i].image.height <= bottom) waiting.splice(i, 1);
    }
    waiting.push({ top, image: new ImageData(new Uint8ClampedArray(bytes), width, bottom - top) });
    // Drawn now, which the browser shows at its next rendering step: a task of its own for the
    // drawing would cost the page more than the drawing itself. A hidden page draws at its first
    // step once seen again.
    if (document.hidden) requestStep();
    else draw();
  }
  // Rendering steps: one is asked for while a picture waits or the show sleeps until the next.
  let stepRequested = false;
  let showWantsStep = false;
  function step() {
    stepRequested = false;
    draw();
    if (showWantsStep) {
      showWantsStep = false;
      program.postMessage({ type: "step" });
    }
  }
  function requestStep() {
    if (stepRequested) return;
    stepRequested = true;
    requestAnimationFrame(step);
  }
  document.addEventListener("visibilitychange", () => {
    if (program) program.postMessage({ type: "visibility", hidden: document.hidden });
  });
  // The program has ended and the display is back in its text mode, which clears the screen.
  function blank() {
    waiting.length = 0;
    context.fillStyle = "#000";
    context.fillRect(0, 0, width, height);
  }
  blank();

  // The first run starts once at least half the picture is in view on a visible page, or, when
  // the page waits for the visitor, at "play", a click on the picture, Enter or Space.
  let halfInView = false;
  let seen = null;  // the IntersectionObserver, let go once the show has started
  function startIfSeen() {
    if (start && !waitForVisitor && halfInView && document.visibilityState === "visible") begin();
  }
  function begin() {
    if (!start) return;
    const go = start;
    start = null;
    started = true;
    if (seen) seen.disconnect();  // it would be worked out at every rendering step
    seen = null;
    go();
  }
  if (!waitForVisitor) {
    if (typeof IntersectionObserver === "function") {
      seen = new IntersectionObserver((entries) => {
        for (const entry of entries) halfInView = entry.isIntersecting && entry.intersectionRatio >= 0.5;
        startIfSeen();
      }, { threshold: [0, 0.5, 1] });
      seen.observe(canvas);
    } else {
      halfInView = true;
    }
    document.addEventListener("visibilitychange", startIfSeen);
  }
  play.addEventListener("click", begin);

  // What the show tells the page (title1-worker.js lists the messages).
  function told(message) {
    switch (message.type) {
      case "frame":
        if (message.rows) picture(message.top, message.bottom, message.rows, message.madeAt);
        if (message.step) {
          showWantsStep = true;
          requestStep();
        }
        shown.frame = message.frame;
        shown.emulatedNs = message.emulatedNs;
        break;
      case "catches":
        caught = new Map(Object.entries(message.keys));
        break;
      case "still":
        context.putImageData(new ImageData(new Uint8ClampedArray(message.rgba), width, height), 0, 0);
        break;
      case "ready":
        setState("ready");
        if (waitForVisitor) {
          panel.classList.add("over-still");
          showPanel(reducedMotion ? "The show is an animation: play it when you like." : "", { buttons: [play], help: true });
          focusOurs(play);
        } else {
          showPanel("ready");
        }
        start = () => program.postMessage({ type: "start" });
        startIfSeen();
        break;
      case "state":
        if (message.state === "held") draw();  // the held picture, before the page says it holds it
        enter(message.state);
        break;
      case "ended": {
        const stats = JSON.parse(message.stats);
        const sorted = figures.paintDelaysMs.slice().sort((a, b) => a - b);
        const at = (q) => sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] : null;
        stats.paintDelayMs = { median: at(0.5), p99: at(0.99), max: sorted.length ? sorted[sorted.length - 1] : null };
        stats.picturesDrawn = figures.drawn;
        stats.picturesDropped = message.pictures - figures.drawn;
        stats.thread = thread;
        canvas.dataset.stats = JSON.stringify(stats);
        blank();
        enter("ended");
        showPanel("The show has ended.", { buttons: [again], help: true });
        focusOurs(again);
        break;
      }
      // The program's own error, such as "Illegal function call": shown as it stands.
      case "failed":
        console.error(message.text);
        blank();
        enter("error");
        showPanel(message.text, { buttons: [again] });
        focusOurs(again);
        break;
      case "print":
        if (message.error) console.error(message.text);
        else console.log(message.text);
        break;
      case "failure":
        if (message.reason === "damaged") {
          fail("error", "The show's program is damaged and cannot be played.", true, message.details);
        } else {
          fail("error", fromFile ? cannotLoadHere : `The show could not be loaded: a part of it (${programName}) is missing or could not be fetched.`,
               !fromFile, message.details);
        }
        break;
      case "crashed":
        crashed(message.details);
        break;
      case "refused":
        refused(message.directive, message.blocked);
        break;
    }
  }
  function enter(newState) {
    running = newState === "playing";
    if (running) {
      shown.frame = shown.emulatedNs = -1;
      hidePanel();
      figures.drawn = 0;
      figures.paintDelaysMs.length = 0;
    }
    setState(newState);
  }

  again.addEventListener("click", () => {
    hidePanel();
    program.postMessage({ type: "replay" });
  });

  // A key press for the virtual PC, caught or not at its next frame boundary; returns whether
  // the show catches it, as the show last told.
  function pressKey(code, modifiers, timeStamp) {
    program.postMessage({ type: "key", code, modifiers, timeStamp });
    return ((caught.get(code) || 0) >>> modifiers & 1) === 1;
  }

  // Fullscreen, where the browser has the Fullscreen API (an iPhone has it for videos only) and
  // the page may use it (an embedding page allows it with allow="fullscreen"). Embedded where it
  // may not, the page offers itself in a tab of its own instead.
  const root = document.documentElement;
  const enterFullscreen = root.requestFullscreen || root.webkitRequestFullscreen;
  const exitFullscreen = document.exitFullscreen || document.webkitExitFullscreen;
  const canFullscreen = typeof enterFullscreen === "function" &&
      (document.fullscreenEnabled || document.webkitFullscreenEnabled) === true;
  const fullscreenElement = () => document.fullscreenElement || document.webkitFullscreenElement || null;
  function toggleFullscreen() {
    if (!canFullscreen) return;
    const request = fullscreenElement() ? exitFullscreen.call(document) : enterFullscreen.call(root);
    if (request && request.catch) request.catch((error) => console.warn("title1: full screen refused:", error));
  }
  function fullscreenChanged() {
    const on = fullscreenElement() !== null;
    fullscreen.textContent = on ? "leave full screen" : "full screen";
    fullscreen.setAttribute("aria-pressed", String(on));
  }
  let isEmbedded;
  try {
    isEmbedded = window.top !== window.self;
  } catch {
    isEmbedded = true;
  }
  if (canFullscreen) {
    fullscreen.hidden = false;
    document.addEventListener("fullscreenchange", fullscreenChanged);
    document.addEventListener("webkitfullscreenchange", fullscreenChanged);
    fullscreen.addEventListener("click", (event) => {
      toggleFullscreen();
      // Clicked, not chosen from the keyboard: keep Enter and Space for the show.
      if (event.detail > 0) fullscreen.blur();
    });
  } else if (isEmbedded && !fromFile) {
    newTab.href = window.location.href;
    newTab.hidden = false;
  }

  // Saving the picture on the screen: a 320x200 PNG of the canvas's own pixels, named by the
  // local date and time.
  function savePicture() {
    const now = new Date();
    const two = (n) => String(n).padStart(2, "0");
    const name = `title1-${now.getFullYear()}${two(now.getMonth() + 1)}${two(now.getDate())}-` +
                 `${two(now.getHours())}${two(now.getMinutes())}${two(now.getSeconds())}.png`;
    canvas.toBlob((blob) => {
      if (!blob) return;
      const link = document.createElement("a");
      link.href = URL.createObjectURL(blob);
      link.download = name;
      link.hidden = true;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    }, "image/png");
  }
  save.addEventListener("click", (event) => {
    savePicture();
    if (event.detail > 0) save.blur();  // as the full screen control
  });

  // Keys go to the virtual PC at its next frame boundary. One it catches is kept from the
  // browser (no scrolling, no button press); any other goes on as usual. F and S alone are the
  // page's keys (full screen, save the picture) and never reach the virtual PC. A hidden page
  // takes no keys at all. Before the first run, Enter or Space is "play" where the page waits
  // for the visitor.
  const isKey = (event, letter) => event.key === letter || event.key === letter.toUpperCase() ||
      (event.code === "Key" + letter.toUpperCase() && !/^[a-z]$/i.test(event.key));
  window.addEventListener("keydown", (event) => {
    if (event.isComposing) return;
    const plain = !event.ctrlKey && !event.altKey && !event.metaKey;
    if (plain && isKey(event, "f")) {
      event.preventDefault();
      if (!event.repeat) toggleFullscreen();
      return;
    }
    if (plain && isKey(event, "s")) {
      event.preventDefault();
      if (!event.repeat) savePicture();
      return;
    }
    if (start && waitForVisitor && plain && (event.code === "Enter" || event.code === "Space") &&
        !(event.target instanceof HTMLButtonElement || event.target instanceof HTMLAnchorElement)) {
      event.preventDefault();
      begin();
      return;
    }
    if (!running || document.hidden) return;
    const code = event.code;
    if (code.length > 32 || !/^[A-Za-z0-9]*$/.test(code)) return;  // no PC key has such a name
    const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
        (event.getModifierState("NumLock") ? 8 : 0) | (event.getModifierState("CapsLock") ? 16 : 0);
    if (pressKey(code, modifiers, event.timeStamp)) event.preventDefault();
  });

  // A tap or click on the picture is Space with no modifiers, as a keyless visitor has none. A
  // second one soon after makes a double tap, which is the fullscreen gesture instead, so a
  // single one is handed over once that time has passed; its press keeps the time of the tap.
  // "Soon after" is judged by the taps' own times, not by whether the timer has run yet: a busy
  // page runs its timers late, and two taps far apart are still two single taps. Before the
  // first run, where the page waits for the visitor, a click is "play".
  const doubleTapMs = 300;
  let pendingTap = null;  // {at, timer}: a tap not yet handed over
  function handOverTap() {
    const tap = pendingTap;
    pendingTap = null;
    clearTimeout(tap.timer);
    if (running && !document.hidden) pressKey("Space", 0, tap.at);
  }
  canvas.addEventListener("click", (event) => {
    if (start && waitForVisitor) {
      begin();
      return;
    }
    if (pendingTap !== null && event.timeStamp - pendingTap.at < doubleTapMs) {
      clearTimeout(pendingTap.timer);
      pendingTap = null;
      toggleFullscreen();
      return;
    }
    if (pendingTap !== null) handOverTap();
    pendingTap = { at: event.timeStamp, timer: setTimeout(handOverTap, doubleTapMs) };
  });

  // Loading: the program's bytes, with progress. The build writes the module's size into the
  // page, which counts the bytes as they arrive decoded, so progress shows also when the server
  // compresses them (Content-Length is then the compressed size); without it, Content-Length
  // where the bytes are not encoded, or else the bytes so far beside a bar that only moves.
  async function fetchProgram() {
    let response;
    try {
      response = await fetch(moduleName, { credentials: "same-origin" });
    } catch (error) {
      throw new Failure(cannotLoadHere, !fromFile, error);
    }
    if (!response.ok) {
      throw new Failure(response.status === 404
                            ? `The show is incomplete: a part of it (${moduleName}) is missing from this site.`
                            : "The show could not be loaded: the server answered " + response.status + ".",
                        true, response.status + " " + response.url);
    }
    const encoded = response.headers.get("Content-Encoding") !== null;
    const size = moduleBytes > 0 ? moduleBytes : encoded ? NaN : Number(response.headers.get("Content-Length"));
    if (!response.body) return response.arrayBuffer();
    const known = size > 0;
    const reader = response.body.getReader();
    const chunks = [];
    let received = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      if (known && received + value.length > size) {
        throw new Failure("The show's program arrived damaged.", true, "more bytes than expected");
      }
      chunks.push(value);
      received += value.length;
      // Only while loading: a failure of another part may be on the screen by now.
      if (state() === "loading") {
        progress.hidden = false;
        if (known) {
          progress.value = received / size;
          statusText.textContent = "loading… " + Math.floor(100 * received / size) + " %";
        } else {
          progress.removeAttribute("value");  // a bar that shows work, not how much
          statusText.textContent = "loading… " + Math.round(received / 1000) + " kB";
        }
      }
    }
    const bytes = new Uint8Array(received);
    let offset = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, offset);
      offset += chunk.length;
    }
    return bytes;
  }
  // The single file's program: deflated and in base64.
  async function unpackProgram() {
    if (typeof DecompressionStream !== "function") {
      throw new Failure("This browser is too old to unpack the show from this file. A current browser plays it.", false);
    }
    const packed = Uint8Array.from(atob(embedded.wasm), (c) => c.charCodeAt(0));
    const stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream("deflate"));
    return new Response(stream).arrayBuffer();
  }

  // Any failure from here on is the show's, not the visitor's: a plain message, details in the
  // console. Errors after an abort repeat it and are left alone.
  function crashed(details) {
    fail("error", "The show stopped because of an internal error.", true, details);
  }
  window.addEventListener("error", (event) => {
    if (state() !== "error") crashed(event.error || event.message);
  });
  window.addEventListener("unhandledrejection", (event) => {
    if (state() !== "error") crashed(event.reason);
  });

  // The show: in a worker where the browser makes one, else on this page, the same script
  // either way. A worker that cannot be made, or that fails before its script has run (a
  // page opened from a file, a policy that refuses workers), leaves the show to the page.
  function inWorker() {
    if (typeof Worker !== "function") return false;
    let worker;
    try {
      const url = embedded
          ? URL.createObjectURL(new Blob([`(${embedded.source})();`], { type: "text/javascript" }))
          : workerName;
      worker = new Worker(url);
    } catch (error) {
      console.warn("title1: no worker, so the show runs on the page:", error);
      return false;
    }
    let alive = false;  // its script runs
    worker.addEventListener("message", (event) => {
      const message = event.data || {};
      if (message.type === "hello" && !alive) {
        alive = true;
        connected({ postMessage: (m, transfer) => worker.postMessage(m, transfer || []) }, "worker");
      }
      told(message);
    });
    worker.addEventListener("error", (event) => {
      event.preventDefault();
      if (alive) {
        crashed(event.message || "the worker failed");
        return;
      }
      worker.terminate();
      console.warn("title1: the worker did not start, so the show runs on the page:", event.message || "");
      onPage();
    });
    worker.addEventListener("messageerror", () => crashed("a message from the worker could not be read"));
    return true;
  }
  // A channel within the page: each message is handled after what is running now, in the same
  // order, as a port's would be.
  function onPage() {
    let toShow = null;
    const page = { postMessage: (message) => queueMicrotask(() => toShow(message)) };
    const show = {
      postMessage: (message) => queueMicrotask(() => told(message)),
      onMessage: (handle) => { toShow = handle; },
    };
    const run = () => {
      connected(page, "page");
      window.title1RunProgram(show);
    };
    if (embedded) {
      embedded.source();
      run();
      return;
    }
    const script = document.createElement("script");
    script.src = workerName;
    script.onload = run;
    script.onerror = () => fail("error", fromFile ? cannotLoadHere : `The show could not be loaded: a part of it (${workerName}) is missing or could not be fetched.`, !fromFile, `${workerName} did not load`);
    document.body.appendChild(script);
  }
  // The show runs: it is told where to find the program and the page's settings, and given
  // the module once it has arrived.
  function connected(port, where) {
    program = port;
    thread = where;
    port.postMessage({
      type: "load",
      loader: embedded ? null : new URL(programName, document.baseURI).href,
      query: window.location.search,
      waitForVisitor,
      hidden: document.hidden,
      timeOrigin: performance.timeOrigin,
    });
    programBytes.then((bytes) => {
      const buffer = bytes instanceof ArrayBuffer ? bytes : bytes.buffer;
      port.postMessage({ type: "module", bytes: buffer }, [buffer]);
    }, (error) => {
      if (error instanceof Failure) fail("error", error.message, error.canRetry, error.details);
      else crashed(error);
    });
  }

  // Asked for at once, beside the show's scripts rather than after them.
  const programBytes = embedded ? unpackProgram() : fetchProgram();
  programBytes.catch(() => {});  // its failure is told once the show runs
  if (!inWorker()) onPage();
})();
