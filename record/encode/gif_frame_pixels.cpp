/*
 * Fills a frame's index buffer, giving changed pixels their own table entry and unchanged ones
 * either theirs or the transparent index, whichever the chosen way expects to repeat well.
 */
#include "record/encode/gif_frame_pixels.h"

namespace title1 {

void writeFramePixels(const FramePixels& frame, UnchangedPixels way, int transparent,
                      int indexLimit, std::span<std::uint8_t> out) {
    const auto clear = static_cast<std::uint8_t>(transparent);
    auto own = [&](std::size_t i) { return static_cast<std::uint8_t>(frame.entries[i]); };
    // An unchanged pixel may have no entry (-1) or one too large for the frame's code size; it
    // must then be transparent. Changed pixels skip this test, so indexLimit has to cover them.
    auto canKeep = [&](std::size_t i) {
        return frame.entries[i] >= 0 && frame.entries[i] < indexLimit;
    };
    const std::size_t count = static_cast<std::size_t>(frame.width) * frame.height;
    switch (way) {
        case UnchangedPixels::opaque:
            for (std::size_t i = 0; i < count; ++i) out[i] = own(i);
            return;
        case UnchangedPixels::transparent:
            for (std::size_t i = 0; i < count; ++i) out[i] = frame.changed[i] ? own(i) : clear;
            return;
        // Carries an index on for as long as unchanged pixels match it: entries 5 5 5 7 7 with
        // only the first changed and 2 transparent become 5 5 5 2 2. An entry of -1 equals the
        // starting value of before, but canKeep() rejects it.
        case UnchangedPixels::afterChanges: {
            int before = -1;  // the index written last, across row ends as LZW reads them
            for (std::size_t i = 0; i < count; ++i) {
                const bool keep = frame.changed[i] || (frame.entries[i] == before && canKeep(i));
                out[i] = keep ? own(i) : clear;
                before = out[i];
            }
            return;
        }
        // Also reaches back before a change, within one row: entries 4 4 4 9 9 with only the
        // second changed and 2 transparent become 4 4 4 2 2.
        case UnchangedPixels::touchingChanges:
            for (std::size_t row = 0; row < count; row += frame.width) {
                const std::size_t rowEnd = row + frame.width;
                for (std::size_t i = row; i < rowEnd;) {
                    std::size_t end = i;
                    bool touches = false;
                    while (end < rowEnd && frame.entries[end] == frame.entries[i]) {
                        touches = touches || frame.changed[end];
                        ++end;
                    }
                    for (; i < end; ++i) {
                        out[i] = frame.changed[i] || (touches && canKeep(i)) ? own(i) : clear;
                    }
                }
            }
            return;
    }
}

}  // namespace title1
