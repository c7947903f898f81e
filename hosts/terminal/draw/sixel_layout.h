// Where the picture goes in a terminal that draws pixels (sixel graphics, or the kitty graphics
// protocol): 4:3, as on the monitor, at every size. Each screen pixel is `scale` terminal pixels
// across, and the screen's rows are shown 6 * scale / 5 terminal rows high on average: each
// terminal row shows the screen row y * 5 / (6 * scale), so that 320x200 becomes 320s x 240s
// (at scale 1, four rows in five shown once and the fifth twice).
//
// The images are sent as an area of whole character cells, the picture centred in it and the
// rest black: a terminal that replaces the cells an image touches (rather than drawing over
// them) then replaces whole cells with exactly what they show, and no cell is left half in the
// terminal's own background. The area starts at a cell's corner, as images do, centred as near
// as that allows, and leaves the terminal's last row free: an image that reached it would scroll
// the screen.
#pragma once

#include <optional>

#include "hosts/terminal/draw/picture_layout.h"

namespace title1 {

struct SixelLayout {
    TerminalSize screen;
    CellShape cell;  // in pixels
    int left = 0;    // the area's first column and row, from 0
    int top = 0;
    int columns = 0;  // the area in cells
    int rows = 0;
    int scale = 1;    // terminal pixels across per screen pixel
    int offsetX = 0;  // the picture's first pixel in the area
    int offsetY = 0;
    int width() const;  // the picture in terminal pixels: 320 * scale x 240 * scale
    int height() const;
    int areaWidth() const { return columns * cell.width; }
    int areaHeight() const { return rows * cell.height; }
    // The screen row that the picture's terminal row `y` (0 to height() - 1) shows.
    int sourceRow(int y) const { return y * 5 / (6 * scale); }
    // The picture's first terminal row that shows screen row `row` (0 to 200).
    int firstRowShowing(int row) const { return (row * 6 * scale + 4) / 5; }
    bool operator==(const SixelLayout&) const = default;
};

// The layout in a terminal of `size` cells of `cell` pixels, its images limited to `largest`
// where the terminal says so; nothing when not even 320x240 fits.
std::optional<SixelLayout> sixelLayoutFor(TerminalSize size, CellShape cell,
                                          std::optional<PixelArea> largest = std::nullopt);

}  // namespace title1
