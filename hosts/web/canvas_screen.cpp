#include "hosts/web/canvas_screen.h"

#include <emscripten.h>

#include <cstring>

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

// Whether two buffers of `bytes` (a multiple of 8) hold the same bytes, compared eight at a
// time: the C library's memcmp goes byte by byte here.
bool sameBytes(const void* a, const void* b, std::size_t bytes) {
    const auto* left = static_cast<const unsigned char*>(a);
    const auto* right = static_cast<const unsigned char*>(b);
    for (std::size_t i = 0; i < bytes; i += 8) {
        std::uint64_t x = 0, y = 0;
        std::memcpy(&x, left + i, 8);
        std::memcpy(&y, right + i, 8);
        if (x != y) return false;
    }
    return true;
}

}  // namespace

bool CanvasScreen::samePicture(const Frame& frame) const {
    if (!shownFrame_) return false;
    // Scanned with one palette, a picture is its attributes and that palette: a tenth of the
    // bytes of its colours to compare.
    if (!frame.paletteChangedDuringScan && !shown_->paletteChanged) {
        return frame.palette == shown_->palette &&
               sameBytes(frame.attributes.data(), shown_->attributes.data(),
                         sizeof frame.attributes);
    }
    for (std::size_t i = 0; i < frame.rgb.size(); ++i) {
        if (toCanvasPixel(frame.rgb[i]) != rgba_[i]) return false;
    }
    return true;
}

void CanvasScreen::keep(const Frame& frame) {
    // Under the same single palette, a row whose attributes are as they were keeps its colours:
    // most changed frames change a few rows (a glyph cell, a credit line, the curtain's edges).
    const bool sameColours = shownFrame_ && !frame.paletteChangedDuringScan &&
                             !shown_->paletteChanged && frame.palette == shown_->palette;
    for (std::size_t begin = 0; begin < frame.rgb.size(); begin += screenWidth) {
        if (sameColours && sameBytes(frame.attributes.data() + begin,
                                     shown_->attributes.data() + begin, screenWidth)) {
            continue;
        }
        for (std::size_t i = begin; i < begin + screenWidth; ++i) {
            rgba_[i] = toCanvasPixel(frame.rgb[i]);
        }
    }
    shown_->attributes = frame.attributes;
    shown_->palette = frame.palette;
    shown_->paletteChanged = frame.paletteChangedDuringScan;
}

void CanvasScreen::attach(VirtualPc* pc) {
    pc_ = pc;
    pending_.clear();
    shownFrame_.reset();
}

bool CanvasScreen::present(const Frame& frame) {
    // Most frames repeat the last picture (the calibration, the hold): only a changed picture
    // is converted and handed over.
    const bool changed = !samePicture(frame);
    if (changed) keep(frame);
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
