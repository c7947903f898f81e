// title1 in a web page: plays the show on the page's canvas once the page lets it start (when
// the picture is in view, or when the visitor asks), paced by the browser's clock, and again
// each time the viewer asks for it. It runs in a worker of the page, or on the page itself
// where it cannot have one; web/title1-worker.js is its Module.page and passes frames to the
// page's script (web/title1-page.js), which draws them, keeps the figures on the canvas for
// tests, and sends key events here.
#include <emscripten.h>

#include <array>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "hosts/headless/pass_cost.h"
#include "hosts/live/live_stats.h"
#include "hosts/web/browser_clock.h"
#include "hosts/web/finished_still.h"
#include "hosts/web/web_play.h"

namespace {

// A test setting from the page's address, in whole nanoseconds; negative when absent.
EM_JS(double, pageSettingNs, (const char* name),
      { return Module.page.settingNs(UTF8ToString(name)); });

// A test setting from the page's address, a whole number; negative when absent.
EM_JS(double, pageSettingWhole, (const char* name),
      { return Module.page.settingWhole(UTF8ToString(name)); });

EM_JS(void, pageSetState, (const char* state), { Module.page.setState(UTF8ToString(state)); });

EM_JS(void, pageEnded, (const char* statsJson), { Module.page.ended(UTF8ToString(statsJson)); });

EM_JS(void, pageFailed, (const char* message), { Module.page.failed(UTF8ToString(message)); });

// Whether the page waits for the visitor to ask before the first run, showing a still.
EM_JS(int, pageWantsStill, (), { return Module.page.wantsStill() ? 1 : 0; });

// Hands the page a 320x200 RGBA picture to show until the show starts.
EM_JS(void, pageShowStill, (const void* rgba), { Module.page.showStill(rgba); });

// Sleeps until the page lets the first run start.
EM_ASYNC_JS(void, pageAwaitStart, (), { await Module.page.startRequested(); });

// Sleeps until the viewer asks to play the show again.
EM_ASYNC_JS(void, pageAwaitReplay, (), { await Module.page.replayRequested(); });

std::optional<title1::EmuTime> settingInstant(const char* name) {
    const double ns = pageSettingNs(name);
    if (!(ns >= 0)) return std::nullopt;
    return title1::nanoseconds(static_cast<std::int64_t>(std::llround(ns)));
}

std::optional<std::int64_t> settingLoopsPerSecond() {
    const double loops = pageSettingWhole("loops");
    if (!(loops >= 0) || loops > static_cast<double>(title1::maxLoopsPerSecond))
        return std::nullopt;
    return static_cast<std::int64_t>(loops);
}

title1::CanvasScreen* liveScreen = nullptr;

// Longer than any KeyboardEvent.code name a PC key has.
constexpr int keyCodeCapacity = 32;
std::array<char, keyCodeCapacity> keyCode{};

}  // namespace

// Where the page writes a key event's code (ASCII) before it calls title1KeyDown, so that the
// page needs no memory allocation of its own.
extern "C" EMSCRIPTEN_KEEPALIVE char* title1KeyCodeBuffer() {
    return keyCode.data();
}

// A key the page saw go down: the length of the code in the buffer, the modifier bits
// (hostModifiersOfBits) and the event's instant on this thread's performance.now() (ms).
extern "C" EMSCRIPTEN_KEEPALIVE void title1KeyDown(int codeLength, int modifiers, double eventMs) {
    if (liveScreen == nullptr || codeLength < 0 || codeLength > keyCodeCapacity) return;
    const std::string_view code(keyCode.data(), static_cast<std::size_t>(codeLength));
    const auto arrivedAt = static_cast<title1::WallNs>(std::llround(eventMs * 1e6));
    liveScreen->keyDown(code, title1::hostModifiersOfBits(modifiers), arrivedAt);
}

int main() {
    title1::PageSettings settings;
    settings.holdAt = settingInstant("at");
    settings.illegalAt = settingInstant("illegal");
    settings.loopsPerSecond = settingLoopsPerSecond();
    if (pageWantsStill()) {
        const std::optional<std::int64_t> loops = settings.loopsPerSecond;
        const std::vector<std::uint32_t> still = title1::finishedPicture(
            loops ? title1::costsForLoopsPerSecond(*loops) : title1::periodMachine);
        if (!still.empty()) pageShowStill(still.data());
    }
    pageAwaitStart();
    title1::CanvasScreen screen(settings);
    title1::BrowserClock clock;
    liveScreen = &screen;
    for (;;) {
        pageSetState("playing");
        const title1::PageRun page = title1::playInPage(screen, clock);
        if (page.run.error) {
            pageFailed(page.run.error->c_str());
        } else {
            pageEnded(title1::statsJson(page.stats).c_str());
        }
        pageAwaitReplay();
    }
}
