// Bounds on the sizes that come from the terminal (its window size, its answers), which may be
// anything: beyond them the host draws as at the bound, so that no answer makes a picture, a
// buffer or a product of sizes grow without limit.
#pragma once

#include <algorithm>
#include <optional>

#include "hosts/terminal/draw/picture_layout.h"

namespace title1 {

// A character cell in pixels, at most: larger answers are not believed.
constexpr CellShape largestCell{64, 128};
// The picture drawn with graphics, in the terminal's pixels, at most (5x6 pixels of the
// terminal for each of the screen's, the monitor's 4:3).
constexpr PixelArea largestGraphicsPicture{1600, 1200};
// The picture drawn with cells, in the cells' pixels, at most (a cell holds one or two).
constexpr PixelArea largestCellPicture{640, 400};
// The terminal's size as drawn on: the cells beyond are left alone. Larger than any screen's
// worth of legible cells, small enough that painting it whole stays a few megabytes.
constexpr TerminalSize largestTerminal{2048, 1024};

// The cell, when its size is one a terminal could have.
inline std::optional<CellShape> plausibleCell(CellShape cell) {
    if (cell.width < 1 || cell.height < 1 || cell.width > largestCell.width ||
        cell.height > largestCell.height)
        return std::nullopt;
    return cell;
}

inline TerminalSize boundedTerminalSize(TerminalSize size) {
    return {std::min(size.columns, largestTerminal.columns),
            std::min(size.rows, largestTerminal.rows)};
}

}  // namespace title1
