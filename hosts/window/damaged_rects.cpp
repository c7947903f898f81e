/*
 * Gathers rectangles so that none held lies inside another, and falls back to one bounding
 * rectangle when the array is full.
 */
#include "hosts/window/damaged_rects.h"

#include <algorithm>

namespace title1 {
namespace {

bool holds(const PixelRect& outer, const PixelRect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

PixelRect bounds(const PixelRect& a, const PixelRect& b) {
    const int left = std::min(a.x, b.x);
    const int top = std::min(a.y, b.y);
    const int right = std::max(a.x + a.width, b.x + b.width);
    const int bottom = std::max(a.y + a.height, b.y + b.height);
    return {left, top, right - left, bottom - top};
}

}  // namespace

void DamagedRects::add(PixelRect rect) {
    // An empty rectangle would take up a place or stretch the bounds for nothing.
    if (rect.width <= 0 || rect.height <= 0) return;
    const auto held = all();
    if (std::any_of(held.begin(), held.end(), [&](const PixelRect& r) { return holds(r, rect); }))
        return;
    // Those it holds go.
    const auto kept =
        std::remove_if(rects_.begin(), rects_.begin() + static_cast<std::ptrdiff_t>(count_),
                       [&](const PixelRect& r) { return holds(rect, r); });
    // Room is judged after this removal, so a rectangle that swallows one of eight still fits.
    count_ = static_cast<std::size_t>(kept - rects_.begin());
    if (count_ < most) {
        rects_[count_++] = rect;
        return;
    }
    // The new rectangle grows over all eight before place 0 is overwritten, as the loop still
    // reads that place.
    for (const PixelRect& r : all()) rect = bounds(rect, r);
    rects_[0] = rect;
    count_ = 1;
}

}  // namespace title1
