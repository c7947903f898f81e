// Where the 320x200 picture goes in a terminal, drawn with character cells. The picture is the
// largest rectangle that fits the terminal and looks 4:3, as on the monitor, centred. How many
// cells that takes depends on the cells' proportions: the cell's size in pixels when the
// terminal tells it, otherwise the usual 1:2 (a cell twice as tall as it is wide). A cell holds
// two pixels, one above the other, when drawn with the upper half block, or one pixel when
// drawn as a space on a background colour. With 1:2 cells and half blocks, 320 columns by 120
// rows show 320x240 pixels, and an 80x24 terminal 64 columns by 24 rows (64x48 pixels).
#pragma once

#include <optional>

namespace title1 {

struct TerminalSize {
    int columns = 0;
    int rows = 0;
    bool operator==(const TerminalSize&) const = default;
};

// The size of a character cell in pixels, or only its proportions.
struct CellShape {
    int width = 1;
    int height = 2;
    bool operator==(const CellShape&) const = default;
};

// An area in the terminal's pixels.
struct PixelArea {
    int width = 0;
    int height = 0;
    bool operator==(const PixelArea&) const = default;
};

// The smallest terminal that can show the picture: 16x6 cells.
constexpr TerminalSize minimumTerminalSize{16, 6};

struct PictureLayout {
    TerminalSize screen;    // the whole terminal; the cells outside the picture are margins
    int left = 0;           // first column of the picture, from 0
    int top = 0;            // first row of the picture, from 0
    int columns = 0;        // picture width in cells = in pixels
    int rows = 0;           // picture height in cells
    int pixelsPerCell = 2;  // pixels one above the other in a cell: 2 (half blocks) or 1
    int pixelWidth() const { return columns; }
    int pixelHeight() const { return pixelsPerCell * rows; }
    bool operator==(const PictureLayout&) const = default;
};

// The picture's place in a terminal of that size, or nothing when the terminal is too small.
std::optional<PictureLayout> layoutFor(TerminalSize size, CellShape cell = {},
                                       int pixelsPerCell = 2);

}  // namespace title1
