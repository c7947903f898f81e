// The show's side of the page: loads the program (title1-web.js and .wasm), is the Module.page
// that the program calls, and talks to the page's script (title1-page.js) over one port, so
// that the page's main thread only draws, takes input and runs its controls. It runs in a
// dedicated worker of the page; where the page cannot have one, the page runs this same script
// itself, and the port is then a channel within the page (title1RunProgram).
//
// The pacing is here: the run sleeps until the next rendering step while the picture moves, by
// timers while it stands still or the page is not drawn, and gives way by a message to itself
// when it is behind. Each wait hands the page what
// changed since the last: the newest frame's number and instant, and the rows of the picture
// that changed, copied out of the program's memory.
//
// Messages, each an object with a `type`:
//   page -> program
//     load {loader, query, waitForVisitor, hidden, timeOrigin}
//                      loader: the program's URL, or null where it is in this script (the
//                      single file); timeOrigin: the page's performance.timeOrigin
//     module {bytes}   the module's bytes (an ArrayBuffer, transferred)
//     start, replay    the first run may start; play the show again
//     step             the page's rendering step came (asked for where a worker has none)
//     visibility {hidden}
//     key {code, modifiers, timeStamp}   timeStamp on the page's clock (event.timeStamp)
//   program -> page
//     hello            this side runs (the first message)
//     failure {reason, details}          reason "loader" (missing) or "damaged" (the module)
//     crashed {details}, refused {directive, blocked}   an internal error; a policy refusal
//     print {text, error}
//     still {rgba}     the finished picture, shown while the page waits for "play"
//     ready            the first run waits for start
//     state {state}    "playing" (a run starts) or "held"
//     frame {frame, emulatedNs, top, bottom, rows, madeAt, step}
//                      rows [top, bottom) changed (rows: their RGBA bytes, transferred; absent
//                      when none did); madeAt: when the first of them changed, on the page's
//                      clock; step: the run sleeps until the page's next rendering step,
//                      where it has no steps of its own
//     catches {keys}   the keys the show catches now: KeyboardEvent.code -> a mask of the
//                      modifier combinations (bit = the key message's modifiers) caught
//     ended {stats, pictures}, failed {text}
(function (scope) {
  "use strict";  // within: the single file puts the loader after this script, in one function
  const width = 320, height = 200, rowBytes = width * 4;
  // While the picture stands still (the calibration, the hold), the run sleeps by a timer until
  // each frame is due: a timer costs less than a rendering step. The first frame that changes
  // the picture brings the steps back.
  const stillAfterFrames = 4;
  // A hidden page, or one whose frame is out of view, has no rendering steps: a run that has
  // slept this long for one goes on by timers from then, until steps come again.
  const stepsStopAfterMs = 100;
  // A run that is behind hands the page its picture at most this often, and a still one its
  // frame's number: the page draws no more often than it renders.
  const handOverEveryMs = 16;
  const frameNumberEveryMs = 50;

  function runProgram(port, inWorker) {
    const post = (message, transfer) => port.postMessage(message, transfer || []);
    let query = new URLSearchParams("");
    let waitForVisitor = false;
    let hidden = false;
    let pageClockMs = 0;  // the page's performance.now() minus ours at the same instant

    // The frame the page was last told of, and what changed since.
    let frame = -1, emulatedNs = -1, frameTold = true;
    let pointer = 0;  // the program's picture in its memory
    let changedTop = height, changedBottom = 0, changedSince = 0;
    let toldAt = -Infinity;
    let pictures = 0;  // frames of this run that changed the picture
    let framesUnchanged = 0;
    function handOver(step) {
      const message = { type: "frame", frame, emulatedNs, top: 0, bottom: 0, step };
      const transfer = [];
      if (changedTop < changedBottom) {
        const rows = Module.HEAPU8.slice(pointer + changedTop * rowBytes, pointer + changedBottom * rowBytes).buffer;
        Object.assign(message, { top: changedTop, bottom: changedBottom, rows, madeAt: changedSince + pageClockMs });
        transfer.push(rows);
        changedTop = height;
        changedBottom = 0;
      }
      frameTold = true;
      toldAt = performance.now();
      post(message, transfer);
    }
    const somethingToTell = () => changedTop < changedBottom || !frameTold;

    // The rendering steps: the worker's own (a dedicated worker has requestAnimationFrame in
    // current browsers, in step with the page's display), so the page's main thread renders
    // only when there is a picture to draw; else the page tells of its own.
    const ownSteps = typeof scope.requestAnimationFrame === "function";
    let stepAsked = false;
    function stepCame() {
      stepAsked = false;
      byTimer = false;
      if (sleeper) wake();
    }
    let sleeper = null;  // resumes the run sleeping until the next rendering step
    let sleepingSince = 0;
    let byTimer = false;  // no rendering step comes (the page is hidden or out of view)
    let watching = false;
    function wake() {
      const resume = sleeper;
      sleeper = null;
      resume();
    }
    // Watched by one timer that is set again only once it has run, not once per sleep.
    function watchSteps() {
      const waitedMs = performance.now() - sleepingSince;
      if (sleeper && waitedMs >= stepsStopAfterMs) {
        byTimer = true;
        wake();
      }
      watching = sleeper !== null;
      if (watching) setTimeout(watchSteps, stepsStopAfterMs - waitedMs);
    }
    const giveWay = new MessageChannel();
    const resumes = [];
    giveWay.port1.onmessage = () => resumes.shift()();

    let start = null, replay = null;
    const page = {
      // Rows [top, bottom) of the picture changed (none when top === bottom).
      showFrame(at, top, bottom, frameIndex, ns) {
        framesUnchanged = top < bottom ? 0 : framesUnchanged + 1;
        if (top < bottom) {
          if (changedTop >= changedBottom) changedSince = performance.now();
          pointer = at;
          changedTop = Math.min(changedTop, top);
          changedBottom = Math.max(changedBottom, bottom);
          ++pictures;
        }
        frame = frameIndex;
        emulatedNs = ns;
        frameTold = false;
      },
      sleep(ms) {
        const moving = framesUnchanged < stillAfterFrames;
        const byStep = !byTimer && !hidden && moving;
        // A moving run that goes by timers because the steps stopped asks for one all the same:
        // the first that comes brings them back.
        const wantsStep = moving && (byStep || byTimer);
        const pageStep = wantsStep && !ownSteps;
        if (pageStep || changedTop < changedBottom || performance.now() - toldAt >= frameNumberEveryMs) handOver(pageStep);
        if (ownSteps && wantsStep && !stepAsked) {
          stepAsked = true;
          scope.requestAnimationFrame(stepCame);
        }
        if (!byStep) return new Promise((resume) => setTimeout(resume, ms));
        sleepingSince = performance.now();
        if (!watching) {
          watching = true;
          setTimeout(watchSteps, stepsStopAfterMs);
        }
        return new Promise((resume) => { sleeper = resume; });
      },
      // Resumes the run from a task of its own, after whatever is queued meanwhile.
      giveWay() {
        if (somethingToTell() && performance.now() - toldAt >= handOverEveryMs) handOver(false);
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
      wantsStill: () => waitForVisitor,
      // Copied: the memory is the program's to reuse.
      showStill(at) {
        const rgba = Module.HEAPU8.slice(at, at + rowBytes * height).buffer;
        post({ type: "still", rgba }, [rgba]);
      },
      // The program is ready: the first run waits here until the page lets it start.
      startRequested() {
        const started = new Promise((resolve) => { start = resolve; });
        post({ type: "ready" });
        return started;
      },
      setState(state) {
        if (state === "playing") {
          pictures = framesUnchanged = 0;
          frame = emulatedNs = -1;
        }
        post({ type: "state", state });
      },
      catches(json) {
        post({ type: "catches", keys: JSON.parse(json) });
      },
      ended(stats) {
        handOver(false);
        post({ type: "ended", stats, pictures });
      },
      // The program's own error, such as "Illegal function call".
      failed(text) {
        handOver(false);
        post({ type: "failed", text });
      },
      // Never settles: the run sleeps for good on the frame it holds.
      hold() {
        handOver(false);
        post({ type: "state", state: "held" });
        return new Promise(() => {});
      },
      replayRequested() {
        return new Promise((resolve) => { replay = resolve; });
      },
    };

    // A key press for the virtual PC, handed over at its next frame boundary.
    function pressKey(code, modifiers, timeStamp) {
      if (typeof Module._title1KeyCodeBuffer !== "function") return;  // not loaded yet
      const buffer = Module._title1KeyCodeBuffer();
      for (let i = 0; i < code.length; ++i) Module.HEAPU8[buffer + i] = code.charCodeAt(i);
      Module._title1KeyDown(code.length, modifiers, timeStamp - pageClockMs);
    }

    const crashed = (what) => post({ type: "crashed", details: String(what && what.stack || what) });
    let receiveBytes;
    const moduleBytes = new Promise((resolve) => { receiveBytes = resolve; });
    class Damaged extends Error {}
    const Module = {
      page,
      print: (text) => post({ type: "print", text, error: false }),
      printErr: (text) => post({ type: "print", text, error: true }),
      onAbort: crashed,
      // The module's bytes come from the page, which fetched them once, whatever Content-Type
      // the server gave them; compiled from memory.
      instantiateWasm(imports, receive) {
        moduleBytes
            .then((bytes) => WebAssembly.instantiate(bytes, imports).catch((error) => { throw new Damaged(String(error)); }))
            .then((result) => receive(result.instance))
            .catch((error) => {
              if (error instanceof Damaged) post({ type: "failure", reason: "damaged", details: error.message });
              else crashed(error);
            });
        return {};
      },
    };
    scope.Module = Module;

    function loadProgram(loader) {
      if (loader === null) {
        scope.title1Loader(scope.Module);
      } else if (inWorker) {
        try {
          importScripts(loader);
        } catch (error) {
          if (error && error.name === "NetworkError") post({ type: "failure", reason: "loader", details: String(error) });
          else crashed(error);
        }
      } else {
        const script = document.createElement("script");
        script.src = loader;
        script.onerror = () => post({ type: "failure", reason: "loader", details: `${loader} did not load` });
        document.body.appendChild(script);
      }
    }

    port.onMessage((message) => {
      switch (message.type) {
        case "load":
          query = new URLSearchParams(message.query);
          waitForVisitor = message.waitForVisitor;
          hidden = message.hidden;
          pageClockMs = performance.timeOrigin - message.timeOrigin;
          loadProgram(message.loader);
          break;
        case "module":
          receiveBytes(message.bytes);
          break;
        case "start":
          if (start) start();
          start = null;
          break;
        case "replay":
          if (replay) replay();
          replay = null;
          break;
        case "step":
          stepCame();
          break;
        case "visibility":
          hidden = message.hidden;
          if (hidden) {
            byTimer = true;
            if (sleeper) wake();
          }
          break;
        case "key":
          pressKey(message.code, message.modifiers, message.timeStamp);
          break;
      }
    });
    if (inWorker) {
      // What goes wrong in here is the page's to tell: the worker's own events never reach it.
      scope.addEventListener("error", (event) => {
        event.preventDefault();
        crashed(event.error || event.message);
      });
      scope.addEventListener("unhandledrejection", (event) => {
        event.preventDefault();
        crashed(event.reason);
      });
      scope.addEventListener("securitypolicyviolation", (event) => {
        post({ type: "refused", directive: event.effectiveDirective || event.violatedDirective || "", blocked: event.blockedURI });
      });
    }
    post({ type: "hello" });
  }

  if (typeof WorkerGlobalScope === "function" && scope instanceof WorkerGlobalScope) {
    runProgram({
      postMessage: (message, transfer) => scope.postMessage(message, transfer),
      onMessage: (handle) => scope.addEventListener("message", (event) => handle(event.data || {})),
    }, true);
  } else {
    scope.title1RunProgram = (port) => runProgram(port, false);
  }
})(self);
