// The page's script. The program (title1-web.js and .wasm, named in this script's element, or
// both inside the page itself in the single-file build) hands each changed frame to Module.page,
// which draws the newest one at the browser's next rendering step: putImageData into a 320x200
// canvas that CSS scales to the largest 4:3 rectangle of whole device pixels, nearest
// neighbour. Keys, a tap on the picture (as Space), the controls, F and S go through here.
//
// The show starts once at least half the picture is in view on a visible page; with
// ?autoplay=0, or when the visitor prefers reduced motion, the page shows the finished picture
// and waits for "play". The page takes the focus only while its own document has it, and never
// scrolls anything: embedded in another site, it leaves that site's focus and scroll alone.
//
// For tests and benchmarks the canvas carries the page's state and, at the end of a run, its
// figures (data-state, data-stats), and window.title1 the last frame's number and emulated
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
  const moduleBytes = Number(names.moduleBytes) || 0;
  const shown = window.title1 = { frame: -1, emulatedNs: -1 };
  const context = canvas.getContext("2d", { alpha: false });
  const query = new URLSearchParams(window.location.search);
  const reducedMotion = window.matchMedia && window.matchMedia("(prefers-reduced-motion: reduce)").matches;
  // Asked to wait for the visitor: by the address, or by the visitor's wish for less motion.
  const waitForVisitor = query.get("autoplay") === "0" || reducedMotion;
  let running = false;
  let started = false;       // the first run has begun
  let replay = null;
  let start = null;          // resolves the wait before the first run
  let image = null;          // an ImageData over the program's picture in its memory
  let waiting = false;       // a changed picture is waiting for the rendering step
  let waitingSince = 0;
  let changedTop = 0, changedBottom = 0;  // the rows the waiting picture changed since the last drawn
  const figures = { pictures: 0, drawn: 0, paintDelaysMs: [] };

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
  // compiling WebAssembly) before the show has started: said in a plain sentence, in place of
  // whatever failure the refusal caused.
  const refusable = /^(script-src|connect-src|default-src|worker-src)/;
  document.addEventListener("securitypolicyviolation", (event) => {
    if (started || !refusable.test(event.effectiveDirective || event.violatedDirective || "")) return;
    if (state() === "error") setState("loading");  // replace the failure the refusal caused
    fail("error", "The show cannot start here: this site's security policy (Content-Security-Policy) does not allow it.",
         false, `the policy's ${event.effectiveDirective} refused ${event.blockedURI || "something"}`);
  });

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

  // Drawing: the program hands over each changed picture; the newest is drawn once per
  // rendering step (the rows changed since the last one drawn) and any it replaced before then
  // is dropped. While the picture moves, the run sleeps until the next rendering step and makes
  // every frame due by then in it, and the newest picture is drawn as the run goes back to
  // sleep, in that same step: one task per step, and no timer per frame. A picture from a run
  // that is behind (it gives way instead of sleeping) is drawn at the next step. A hidden page
  // draws nothing.
  function draw() {
    if (!waiting) return;
    context.putImageData(image, 0, 0, 0, changedTop, width, changedBottom - changedTop);
    waiting = false;
    ++figures.drawn;
    figures.paintDelaysMs.push(performance.now() - waitingSince);
  }
  // Rendering steps: one is asked for while the run sleeps until the next or a picture waits.
  let stepRequested = false;
  let sleeper = null;        // resumes the run sleeping until the next rendering step
  let sleepingSince = 0;
  let wokenByStep = false;   // the run goes on inside a rendering step
  let byTimer = false;       // no rendering step comes (the page is hidden or out of view)
  let framesUnchanged = 0;   // frames in a row that changed nothing
  // While the picture stands still (the calibration, the hold), the run sleeps by a timer until
  // each frame is due, and the browser has no step to render: a timer costs less than a
  // rendering step. The first frame that changes the picture brings the steps back.
  const stillAfterFrames = 4;
  function step() {
    stepRequested = false;
    byTimer = false;
    if (sleeper) {
      wokenByStep = true;
      wake();
    } else {
      draw();
    }
  }
  function requestStep() {
    if (stepRequested) return;
    stepRequested = true;
    requestAnimationFrame(step);
  }
  function wake() {
    const resume = sleeper;
    sleeper = null;
    resume();
  }
  // A hidden page, or one whose frame is out of view, has no rendering steps: a run that has
  // slept this long for one goes on by timers from then, until steps come again. Watched by one
  // timer that is set again only once it has run, not once per sleep.
  const stepsStopAfterMs = 100;
  let watching = false;
  function watchSteps() {
    const waitedMs = performance.now() - sleepingSince;
    if (sleeper && waitedMs >= stepsStopAfterMs) {
      byTimer = true;
      wake();
    }
    watching = sleeper !== null;
    if (watching) setTimeout(watchSteps, stepsStopAfterMs - waitedMs);
  }
  document.addEventListener("visibilitychange", () => {
    if (!document.hidden) return;
    byTimer = true;
    if (sleeper) wake();
  });
  // The program has ended and the display is back in its text mode, which clears the screen.
  function blank() {
    waiting = false;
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

  const giveWay = new MessageChannel();
  const resumes = [];
  giveWay.port1.onmessage = () => resumes.shift()();

  const page = {
    // Rows [top, bottom) of the picture changed (none when top === bottom).
    showFrame(pointer, top, bottom, frame, emulatedNs) {
      framesUnchanged = top < bottom ? 0 : framesUnchanged + 1;
      if (top < bottom) {
        if (image === null || image.data.byteOffset !== pointer) {
          image = new ImageData(new Uint8ClampedArray(Module.HEAPU8.buffer, pointer, width * height * 4), width, height);
        }
        if (!waiting) {
          waitingSince = performance.now();
          changedTop = top;
          changedBottom = bottom;
        } else {
          changedTop = Math.min(changedTop, top);
          changedBottom = Math.max(changedBottom, bottom);
        }
        waiting = true;
        ++figures.pictures;
        requestStep();
      }
      shown.frame = frame;
      shown.emulatedNs = emulatedNs;
    },
    sleep(ms) {
      if (wokenByStep) draw();
      wokenByStep = false;
      if (byTimer || document.hidden || (framesUnchanged >= stillAfterFrames && !waiting)) {
        return new Promise((resume) => setTimeout(resume, ms));
      }
      requestStep();
      sleepingSince = performance.now();
      if (!watching) {
        watching = true;
        setTimeout(watchSteps, stepsStopAfterMs);
      }
      return new Promise((resume) => { sleeper = resume; });
    },
    giveWay() {
      wokenByStep = false;
      return new Promise((resume) => {
        resumes.push(resume);
        giveWay.port2.postMessage(0);
      });
    },
    settingWhole(name) {
      const text = query.get(name);
      return text !== null && /^\d{1,7}$/.test(text) ? Number(text) : -1;
    },
    settingNs(name) {
      const text = query.get(name);
      if (text === null || !/^\d+(\.\d{1,9})?$/.test(text)) return -1;
      const [whole, fraction = ""] = text.split(".");
      return Number(whole) * 1e9 + Number(fraction.padEnd(9, "0"));
    },
    wantsStill() {
      return waitForVisitor;
    },
    // The finished picture, shown while the page waits for "play" (copied: the memory is the
    // program's to reuse).
    showStill(pointer) {
      const bytes = new Uint8ClampedArray(Module.HEAPU8.buffer, pointer, width * height * 4);
      context.putImageData(new ImageData(new Uint8ClampedArray(bytes), width, height), 0, 0);
    },
    // The program is ready: the first run waits here until the page lets it start.
    startRequested() {
      setState("ready");
      if (waitForVisitor) {
        panel.classList.add("over-still");
        showPanel(reducedMotion ? "The show is an animation: play it when you like." : "", { buttons: [play], help: true });
        focusOurs(play);
      } else {
        showPanel("ready");
      }
      return new Promise((resolve) => {
        start = resolve;
        startIfSeen();
      });
    },
    setState(newState) {
      running = newState === "playing";
      if (running) {
        shown.frame = shown.emulatedNs = -1;
        hidePanel();
        figures.pictures = figures.drawn = 0;
        figures.paintDelaysMs.length = 0;
      }
      setState(newState);
    },
    ended(statsJson) {
      const stats = JSON.parse(statsJson);
      const sorted = figures.paintDelaysMs.slice().sort((a, b) => a - b);
      const at = (q) => sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] : null;
      stats.paintDelayMs = { median: at(0.5), p99: at(0.99), max: sorted.length ? sorted[sorted.length - 1] : null };
      stats.picturesDrawn = figures.drawn;
      stats.picturesDropped = figures.pictures - figures.drawn;
      canvas.dataset.stats = JSON.stringify(stats);
      blank();
      page.setState("ended");
      showPanel("The show has ended.", { buttons: [again], help: true });
      focusOurs(again);
    },
    // The program's own error, such as "Illegal function call": shown as it stands.
    failed(text) {
      console.error(text);
      blank();
      page.setState("error");
      showPanel(text, { buttons: [again] });
      focusOurs(again);
    },
    // Never settles: the run sleeps for good on the frame it holds.
    hold() {
      draw();  // the held picture, before the page says it holds it
      page.setState("held");
      return new Promise(() => {});
    },
    replayRequested() {
      return new Promise((resolve) => { replay = resolve; });
    },
  };

  again.addEventListener("click", () => {
    hidePanel();
    if (replay) {
      const resolve = replay;
      replay = null;
      resolve();
    }
  });

  // A key press for the virtual PC, caught or not at its next frame boundary; returns whether
  // the show catches it.
  function pressKey(code, modifiers, timeStamp) {
    const buffer = Module._title1KeyCodeBuffer();
    for (let i = 0; i < code.length; ++i) Module.HEAPU8[buffer + i] = code.charCodeAt(i);
    return Module._title1KeyDown(code.length, modifiers, timeStamp) !== 0;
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

  // Asked for at once, beside the loader script rather than after it.
  const programBytes = embedded ? unpackProgram() : fetchProgram();
  programBytes.catch(() => {});  // its failure is told when the loader asks for the program

  window.Module = {
    page,
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
    onAbort: (what) => crashed(what),
    // The program's bytes come from here, fetched once whatever Content-Type the server gives
    // them, and compiled from memory.
    instantiateWasm(imports, receive) {
      programBytes
          .then((bytes) => WebAssembly.instantiate(bytes, imports).catch((error) => {
            throw new Failure("The show's program is damaged and cannot be played.", true, error);
          }))
          .then((result) => receive(result.instance))
          .catch((error) => {
            if (error instanceof Failure) fail("error", error.message, error.canRetry, error.details);
            else crashed(error);
          });
      return {};
    },
  };
  if (embedded) {
    embedded.run(window.Module);
    return;
  }
  const script = document.createElement("script");
  script.src = programName;
  script.onerror = () => fail("error", fromFile ? cannotLoadHere : `The show could not be loaded: a part of it (${programName}) is missing or could not be fetched.`, !fromFile, `${programName} did not load`);
  document.body.appendChild(script);
})();
