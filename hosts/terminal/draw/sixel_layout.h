// Where the picture goes in a terminal that draws sixel graphics: every screen pixel a block of
// whole terminal pixels, as large as fits. Blocks of 5k x 6k pixels give the monitor's 4:3
// exactly (1600k x 1200k); where that does not fit, square blocks of s x s (320s x 200s). The
// picture starts at a cell's corner, as sixel images do, centred as near as that allows, and
// leaves the terminal's last row free: an image that reached it would scroll the screen.
#pragma once

#include <optional>

#include "hosts/terminal/draw/picture_layout.h"

namespace title1 {

struct SixelLayout {
    TerminalSize screen;
    CellShape cell;  // in pixels
    int left = 0;    // the picture's first column and row, from 0
    int top = 0;
    int scaleX = 1;  // terminal pixels per screen pixel, across and down
    int scaleY = 1;
    int width() const;  // in terminal pixels
    int height() const;
    bool operator==(const SixelLayout&) const = default;
};

// The layout in a terminal of `size` cells of `cell` pixels, its images limited to `largest`
// where the terminal says so; nothing when not even one pixel per screen pixel fits.
std::optional<SixelLayout> sixelLayoutFor(TerminalSize size, CellShape cell,
                                          std::optional<PixelArea> largest = std::nullopt);

}  // namespace title1
