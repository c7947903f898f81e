#include "hosts/web/canvas_screen.h"

#include <emscripten.h>

#include <algorithm>
#include <cstring>
#include <string>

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

// Tells the page which keys the show catches now: a JSON object from each KeyboardEvent.code
// caught with some modifiers to a bit mask of the modifier combinations it is caught with.
EM_JS(void, pageCatches, (const char* json), { Module.page.catches(UTF8ToString(json)); });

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

// Bits of the page's modifier argument.
constexpr int shiftBit = 1;
constexpr int ctrlBit = 2;
constexpr int altBit = 4;
constexpr int numLockBit = 8;
constexpr int capsLockBit = 16;

// The keys the traps catch, by trying every key with every modifier combination on a copy of
// them: the same rule that decides it for the virtual PC.
std::string caughtKeysJson(const EventTraps& traps) {
    std::string json = "{";
    for (const PcKey& key : pcKeyTable()) {
        std::uint32_t caught = 0;
        for (int bits = 0; bits < modifierCombinations; ++bits) {
            EventTraps probe = traps;
            if (probe.keyPressed(toKeyPress(key, hostModifiersOfBits(bits))))
                caught |= std::uint32_t{1} << bits;
        }
        if (caught == 0) continue;
        if (json.size() > 1) json += ',';
        json += '"';
        json += key.code;
        json += "\":";
        json += std::to_string(caught);
    }
    return json + "}";
}

}  // namespace

HostModifiers hostModifiersOfBits(int bits) {
    HostModifiers mods;
    // A browser reports Shift without telling which: both bits, as either Shift sets both in a
    // key definition anyway.
    mods.leftShift = mods.rightShift = (bits & shiftBit) != 0;
    mods.ctrl = (bits & ctrlBit) != 0;
    mods.alt = (bits & altBit) != 0;
    mods.numLock = (bits & numLockBit) != 0;
    mods.capsLock = (bits & capsLockBit) != 0;
    return mods;
}

CanvasScreen::TrapKeys CanvasScreen::trapKeys() const {
    TrapKeys keys{};
    if (pc_ == nullptr) return keys;
    const EventTraps& traps = pc_->traps();
    for (int slot = firstUserKeySlot; slot <= lastUserKeySlot; ++slot) {
        const std::optional<KeyPress>& key = traps.userKey(slot);
        if (traps.keyTrapState(slot) == TrapState::off || !key) continue;
        keys[static_cast<std::size_t>(slot - firstUserKeySlot)] =
            1u << 16 | std::uint32_t{key->scan} << 8 | comparableShift(key->shift);
    }
    return keys;
}

void CanvasScreen::tellCaughtKeys() {
    const TrapKeys keys = trapKeys();
    if (toldTrapKeys_ == keys) return;
    toldTrapKeys_ = keys;
    pageCatches(pc_ == nullptr ? "{}" : caughtKeysJson(pc_->traps()).c_str());
}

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
    tellCaughtKeys();
}

bool CanvasScreen::present(const Frame& frame) {
    // Most frames repeat the last picture: only changed rows are converted and handed over.
    const Rows changed = keep(frame);
    shownFrame_ = frame.index;
    tellCaughtKeys();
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

void CanvasScreen::keyDown(std::string_view code, HostModifiers mods, WallNs arrivedAt) {
    const PcKey* key = pcKeyForCode(code);
    if (key == nullptr || pc_ == nullptr) return;
    // Handed to the virtual PC at the next frame boundary.
    pending_.push_back({toKeyPress(*key, mods), arrivedAt});
}

}  // namespace title1
