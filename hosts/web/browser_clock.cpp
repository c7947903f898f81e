#include "hosts/web/browser_clock.h"

#include <emscripten.h>

#include <cmath>

namespace title1 {
namespace {

constexpr WallNs nsPerMs = 1'000'000;

// Resumes the run from a task of its own, after whatever the browser has queued meanwhile: a
// rendering step, input events, timers.
EM_ASYNC_JS(void, pageGiveWay, (), { await Module.page.giveWay(); });
// Resumes the run at the page's next rendering step, or, while the picture stands still or the
// page is not drawn (hidden, or its frame out of view), from a timer at least `ms` later. The
// page owns both ways of waiting, so the run goes on only when the page lets it.
EM_ASYNC_JS(void, pageSleep, (unsigned ms), { await Module.page.sleep(ms); });

}  // namespace

WallNs BrowserClock::now() {
    // performance.now() in milliseconds, with a resolution of a few microseconds at best.
    return static_cast<WallNs>(std::llround(emscripten_get_now() * static_cast<double>(nsPerMs)));
}

void BrowserClock::sleepUntil(WallNs t) {
    for (WallNs left = t - now(); left > 0; left = t - resumedAt_) {
        pageSleep(static_cast<unsigned>((left + nsPerMs - 1) / nsPerMs));
        resumedAt_ = now();
    }
}

void BrowserClock::giveWay() {
    if (now() - resumedAt_ < givesWayAfterNs) return;
    pageGiveWay();
    resumedAt_ = now();
}

}  // namespace title1
