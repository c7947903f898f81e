#include "hosts/web/canvas_screen.h"

#include <emscripten.h>

#include <algorithm>

namespace title1 {
namespace {

// The page's script (web/index.html) defines Module.page; these forward to it.

// Hands the page the frame's number and emulated instant and, when `changed`, the 320x200 RGBA
// picture at `rgba`, which stays there until the next changed frame: the page draws the newest
// picture at its next rendering step and drops any that a newer one replaced before that.
EM_JS(void, pageShowFrame, (const void* rgba, int changed, double frame, double emulatedNs),
      { Module.page.showFrame(rgba, changed, frame, emulatedNs); });

// Keeps the run asleep for good: the picture stays as it is.
EM_ASYNC_JS(void, pageHold, (), { await Module.page.hold(); });

std::uint32_t toCanvasPixel(std::uint32_t rgb) {
    // ImageData holds bytes R, G, B, A; on WebAssembly's little-endian memory that is the
    // 32-bit word 0xAABBGGRR.
    const std::uint32_t red = (rgb >> 16) & 0xFF;
    const std::uint32_t green = (rgb >> 8) & 0xFF;
    const std::uint32_t blue = rgb & 0xFF;
    return 0xFF000000u | blue << 16 | green << 8 | red;
}

}  // namespace

void CanvasScreen::attach(VirtualPc* pc) {
    pc_ = pc;
    pending_.clear();
    shownFrame_.reset();
}

bool CanvasScreen::present(const Frame& frame) {
    // Most frames repeat the last picture (the calibration, the hold): a comparison of the
    // scanned colours finds them, and only a changed picture is converted and handed over.
    const bool changed =
        !shownFrame_ || !std::equal(frame.rgb.begin(), frame.rgb.end(), shownRgb_.begin());
    if (changed) {
        shownRgb_.assign(frame.rgb.begin(), frame.rgb.end());
        std::transform(frame.rgb.begin(), frame.rgb.end(), rgba_.begin(), toCanvasPixel);
    }
    shownFrame_ = frame.index;
    pageShowFrame(rgba_.data(), changed, static_cast<double>(frame.index),
                  static_cast<double>(toWholeNs(frame.completedAt)));
    if (settings_.holdAt && frame.completedAt >= *settings_.holdAt) pageHold();
    return true;
}

bool CanvasScreen::pumpEvents(std::vector<LivePress>& presses) {
    presses.insert(presses.end(), pending_.begin(), pending_.end());
    pending_.clear();
    if (settings_.illegalAt && pc_ != nullptr && pc_->now() >= *settings_.illegalAt) {
        settings_.illegalAt.reset();
        pc_->setPaletteEntry(0, 64);  // red component 64: outside the DAC's 0-63
    }
    return true;  // a page has no way to end the show early but closing, which ends everything
}

bool CanvasScreen::keyDown(std::string_view code, HostModifiers mods, WallNs arrivedAt) {
    const PcKey* key = pcKeyForCode(code);
    if (key == nullptr || pc_ == nullptr) return false;
    const KeyPress press = toKeyPress(*key, mods);
    pending_.push_back({press, arrivedAt});
    // What the traps would do with it now, tried on a copy: the press itself is handed to the
    // virtual PC at the next frame boundary.
    EventTraps probe = pc_->traps();
    return probe.keyPressed(press);
}

}  // namespace title1
