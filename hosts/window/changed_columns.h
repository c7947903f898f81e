// Where in its rows a picture changed: the window's CPU path draws, converts and sends only the
// columns between the first and the last pixel that differ, not whole rows. A curtain closing
// from both sides changes every row but only a few of its pixels.
#pragma once

#include <cstdint>
#include <span>

#include "hosts/window/shown_frame.h"

namespace title1 {

// Source columns [first, end).
struct SourceColumns {
    int first = 0;
    int end = 0;
    bool empty() const { return end <= first; }
    friend bool operator==(const SourceColumns&, const SourceColumns&) = default;
};

// The columns from the first to the last in which the 320x200 pictures `now` and `before`
// (0x00RRGGBB) differ in any of the source rows `rows`; empty where those rows are the same.
SourceColumns changedColumns(std::span<const std::uint32_t> now,
                             std::span<const std::uint32_t> before, ShownFrame::Rows rows);

}  // namespace title1
