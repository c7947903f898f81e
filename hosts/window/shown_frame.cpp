/*
 * Narrows the difference between two frames to one band of rows, and brings the kept copy up to
 * date by copying little more than that band. changedRows() compares against the kept frame and
 * take() overwrites it, so the comparison has to come first.
 */
#include "hosts/window/shown_frame.h"

#include <algorithm>

namespace title1 {
namespace {

template <typename Pixels>
bool sameRow(const Pixels& a, const Pixels& b, int row) {
    const auto begin = static_cast<std::ptrdiff_t>(row) * screenWidth;
    return std::equal(a.begin() + begin, a.begin() + begin + screenWidth, b.begin() + begin);
}

template <typename Pixels>
ShownFrame::Rows differingRows(const Pixels& a, const Pixels& b) {
    // Trimmed from both ends, so equal rows in between stay inside: differences in rows 10 and 50
    // give [10, 51). Equal frames end with first equal to end, which copies nothing.
    ShownFrame::Rows rows{0, screenHeight};
    while (rows.first < rows.end && sameRow(a, b, rows.first)) ++rows.first;
    while (rows.end > rows.first && sameRow(a, b, rows.end - 1)) --rows.end;
    return rows;
}

template <typename Pixels>
void copyRows(const Pixels& from, Pixels& to, ShownFrame::Rows rows) {
    const auto begin = static_cast<std::ptrdiff_t>(rows.first) * screenWidth;
    const auto end = static_cast<std::ptrdiff_t>(rows.end) * screenWidth;
    std::copy(from.begin() + begin, from.begin() + end, to.begin() + begin);
}

}  // namespace

// Reads the kept frame, so callers make sure one exists first.
bool ShownFrame::samePaletteThroughout(const Frame& frame) const {
    // Then each row's colours follow from its attributes alone.
    return !frame.paletteChangedDuringScan && !frame_->paletteChangedDuringScan &&
           frame.palette == frame_->palette;
}

ShownFrame::Rows ShownFrame::changedRows(const Frame& frame) const {
    if (!known_) return {0, screenHeight};
    if (samePaletteThroughout(frame)) return differingRows(frame.attributes, frame_->attributes);
    return differingRows(frame.rgb, frame_->rgb);
}

void ShownFrame::take(const Frame& frame, Rows changed) {
    if (!frame_) frame_ = std::make_unique<Frame>();
    // After forget() the old contents cannot be relied on, so the whole frame is copied and
    // `changed` is ignored.
    if (!known_) {
        *frame_ = frame;
        known_ = true;
        return;
    }
    // Rows whose colours stayed may still hold other attributes when the palette changed.
    if (samePaletteThroughout(frame)) {
        copyRows(frame.attributes, frame_->attributes, changed);
    } else {
        frame_->attributes = frame.attributes;
    }
    copyRows(frame.rgb, frame_->rgb, changed);
    // Replaced only after the palette comparison above, which needs the old value.
    frame_->palette = frame.palette;
    frame_->paletteChangedDuringScan = frame.paletteChangedDuringScan;
    frame_->index = frame.index;
    frame_->completedAt = frame.completedAt;
}

}  // namespace title1
