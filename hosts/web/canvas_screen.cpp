#include "hosts/web/canvas_screen.h"

#include <emscripten.h>

#include <algorithm>
#include <cstring>

namespace title1 {
namespace {

// The page's script (web/index.html) defines Module.page; these forward to it.

// Hands the page the frame's number and emulated instant and the rows [top, bottom) of the
// 320x200 RGBA picture at `rgba` that changed since the last frame (none when top == bottom);
// the picture stays there until the next frame that changes it. The page draws the newest
// picture at its next rendering step, the rows changed since it last drew, and drops any that
// a newer one replaced before that.
EM_JS(void, pageShowFrame, (const void* rgba, int top, int bottom, double frame, double emulatedNs),
      { Module.page.showFrame(rgba, top, bottom, frame, emulatedNs); });

// Keeps the run asleep for good: the picture stays as it is.
EM_ASYNC_JS(void, pageHold, (), { await Module.page.hold(); });

// Whether two rows of screenWidth bytes differ, eight bytes at a time without a branch per
// word: the C library's memcmp goes byte by byte here.
bool rowDiffers(const std::uint8_t* a, const std::uint8_t* b) {
    std::uint64_t differing = 0;
    for (std::size_t i = 0; i < screenWidth; i += 8) {
        std::uint64_t x = 0, y = 0;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        differing |= x ^ y;
    }
    return differing != 0;
}

// Converts a row of 0x00RRGGBB colours to canvas pixels, two at a time, and tells whether
// any differs from what `out` held.
bool convertRow(const std::uint32_t* rgb, std::uint32_t* out) {
    constexpr std::uint64_t green = 0x0000FF000000FF00u, low = 0x000000FF000000FFu;
    constexpr std::uint64_t alpha = 0xFF000000FF000000u;
    std::uint64_t differing = 0;
    for (std::size_t i = 0; i < screenWidth; i += 2) {
        std::uint64_t two = 0, was = 0;
        std::memcpy(&two, rgb + i, 8);
        std::memcpy(&was, out + i, 8);
        const std::uint64_t pixels = alpha | (two & green) | (two & low) << 16 | (two >> 16 & low);
        differing |= pixels ^ was;
        std::memcpy(out + i, &pixels, 8);
    }
    return differing != 0;
}

}  // namespace

CanvasScreen::Rows CanvasScreen::keep(const Frame& frame) {
    // Under the same single palette, a row whose attributes are as they were keeps its colours:
    // most changed frames change a few rows (a glyph cell, a credit line, the curtain's edges),
    // and most frames none (the calibration, the hold). Otherwise each row is converted and
    // compared with what is shown.
    const bool sameColours = shownFrame_ && !frame.paletteChangedDuringScan &&
                             !shown_->paletteChanged && frame.palette == shown_->palette;
    Rows changed{screenHeight, 0};
    for (int row = 0; row < screenHeight; ++row) {
        const std::size_t begin = static_cast<std::size_t>(row) * screenWidth;
        const std::uint8_t* attributes = frame.attributes.data() + begin;
        std::uint8_t* shownAttributes = shown_->attributes.data() + begin;
        bool differs = false;
        if (sameColours) {
            differs = rowDiffers(attributes, shownAttributes);
            if (differs) convertRow(frame.rgb.data() + begin, rgba_.data() + begin);
        } else {
            differs = convertRow(frame.rgb.data() + begin, rgba_.data() + begin) || !shownFrame_;
        }
        // Kept for every row converted, not only the changed ones: under another palette the
        // same colours may come from other attributes.
        if (differs || !sameColours) std::memcpy(shownAttributes, attributes, screenWidth);
        if (!differs) continue;
        changed.top = std::min(changed.top, row);
        changed.bottom = row + 1;
    }
    if (changed.bottom == 0) changed.top = 0;
    shown_->palette = frame.palette;
    shown_->paletteChanged = frame.paletteChangedDuringScan;
    return changed;
}

void CanvasScreen::attach(VirtualPc* pc) {
    pc_ = pc;
    pending_.clear();
    shownFrame_.reset();
}

bool CanvasScreen::present(const Frame& frame) {
    // Most frames repeat the last picture: only changed rows are converted and handed over.
    const Rows changed = keep(frame);
    shownFrame_ = frame.index;
    pageShowFrame(rgba_.data(), changed.top, changed.bottom, static_cast<double>(frame.index),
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
