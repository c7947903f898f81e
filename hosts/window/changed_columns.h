// Where in its rows a picture changed: the window's CPU path draws, converts and sends only the
// columns in which some pixel differs, not whole rows. A curtain closing from both sides changes
// every row but only a few columns at each of its edges: two narrow spans, not the width
// between them.
#pragma once

#include <array>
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

// Spans of columns, left to right, none empty.
struct ColumnSpans {
    static constexpr int most = 4;
    std::array<SourceColumns, most> spans{};
    std::size_t count = 0;
    std::span<const SourceColumns> all() const { return {spans.data(), count}; }
};

// Columns closer than this are drawn as one span: the few pixels between cost less than a
// request of their own.
constexpr int joinedGapColumns = 16;

// The columns in which the 320x200 pictures `now` and `before` (0x00RRGGBB) differ in any of
// the source rows `rows`: every such column in a span, spans closer than joinedGapColumns
// joined, and at most ColumnSpans::most of them (the closest joined first). None where those
// rows are the same.
ColumnSpans changedColumns(std::span<const std::uint32_t> now,
                           std::span<const std::uint32_t> before, ShownFrame::Rows rows);

}  // namespace title1
