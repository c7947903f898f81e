/*
 * Turns the display's state into finished frames, row by row and only when needed. catchUp and
 * completeFrame both advance nextRow_, the first row not yet scanned, and both ask wanted()
 * whether the sink takes this frame; if not, nothing is rendered. Pixels stay in frame_ from one
 * frame to the next, so renderRow redoes only rows whose versions moved.
 */
#include "platform/beam.h"

#include <algorithm>

namespace title1 {

// The sink's answer is kept for the whole frame, until completeFrame sets it back to -1.
bool Beam::wanted() {
    if (wanted_ < 0) {
        wanted_ = sink_ != nullptr && sink_->wantsFrame(frame_.index, nextCompletion()) ? 1 : 0;
    }
    return wanted_ == 1;
}

void Beam::catchUp(EmuTime now) {
    if (nextRow_ >= screenHeight || rowScanInstant(frame_.index, nextRow_) > now) return;
    if (!wanted()) {
        while (nextRow_ < screenHeight && rowScanInstant(frame_.index, nextRow_) <= now) ++nextRow_;
        return;
    }
    while (nextRow_ < screenHeight && rowScanInstant(frame_.index, nextRow_) <= now) {
        renderRow(nextRow_++);
    }
}

void Beam::renderRow(int row) {
    const std::uint64_t pixels = display_.pixelsVersion(), palette = display_.paletteVersion();
    if (rowPixelsVersion_[row] == pixels && rowPaletteVersion_[row] == palette) return;
    rowPixelsVersion_[row] = pixels;
    rowPaletteVersion_[row] = palette;
    const Palette& dac = display_.palette();
    // When row 0 is skipped above, its palette version is unchanged, so the copy already here
    // still holds.
    if (row == 0) frame_.palette = dac;
    if (rgbVersion_ != palette) {
        std::transform(dac.begin(), dac.end(), rgbOfAttribute_.begin(), toRgb888);
        rgbVersion_ = palette;
    }
    // Plain pointers: a store through a byte pointer may alias anything, which would make the
    // compiler reload every member at every pixel.
    const auto begin = static_cast<std::size_t>(row) * screenWidth;
    const std::uint8_t* source = display_.pixels().data() + begin;
    std::copy_n(source, screenWidth, frame_.attributes.data() + begin);
    const std::uint32_t* colourOf = rgbOfAttribute_.data();
    std::uint32_t* rgb = frame_.rgb.data() + begin;
    for (int x = 0; x < screenWidth; ++x) rgb[x] = colourOf[source[x]];
}

void Beam::completeFrame() {
    if (wanted()) {
        while (nextRow_ < screenHeight) renderRow(nextRow_++);
        frame_.completedAt = nextCompletion();
        // Row versions 7, 7, 8 make this true.
        frame_.paletteChangedDuringScan =
            !std::all_of(rowPaletteVersion_.begin(), rowPaletteVersion_.end(),
                         [&](std::uint64_t v) { return v == rowPaletteVersion_[0]; });
        sink_->frameCompleted(frame_);
    }
    ++frame_.index;
    nextRow_ = 0;
    wanted_ = -1;
}

}  // namespace title1
