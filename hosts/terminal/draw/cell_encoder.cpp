/*
 * Compares each new picture with the one last encoded, first as raw pixels by whole rows of cells,
 * then cell by cell as terminal colours, and appends escape sequences for the cells that differ.
 * encode() chooses between a full redraw and an update, drawRow() picks the cells, and moveTo()
 * with draw() or drawWithoutColours() writes them. The cursor and colour members mirror the
 * terminal, and leaving out moves and colour selections works only while they match it.
 * startPainting() brings both sides to a known start, so it comes before a redraw.
 */
#include "hosts/terminal/draw/cell_encoder.h"

#include <algorithm>
#include <stdexcept>

namespace title1 {
namespace {

constexpr std::string_view upperHalfBlock = "\u2580";
constexpr std::string_view lowerHalfBlock = "\u2584";
constexpr std::string_view fullBlock = "\u2588";

}  // namespace

void CellEncoder::forget() {
    layout_.reset();
}

// A cursorRow_ of -1 means the position is unknown: it equals no real row, so the full position is
// sent. Positions in the sequence count from 1, so row 0, column 0 is written as 1;1.
void CellEncoder::moveTo(int row, int column, std::string& out) {
    if (row == cursorRow_ && column == cursorColumn_) return;
    if (row == cursorRow_ && column > cursorColumn_) {
        // Cursor forward: shorter than a full position over a gap in the same row.
        out += "\x1b[";
        // Without a number the move is one column, so the count is sent from 2 up: from column 5
        // to 9 it is 4.
        if (column - cursorColumn_ > 1) out += std::to_string(column - cursorColumn_);
        out += 'C';
    } else {
        out += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
    }
    cursorRow_ = row;
    cursorColumn_ = column;
}

void CellEncoder::drawWithoutColours(const Cell& cell, bool asciiOnly, std::string& out) {
    // A lit space is a space in reverse video, which only the ASCII-only picture needs.
    const bool space = cell.upper == cell.lower && (cell.upper == 0 || asciiOnly);
    // Here background_ holds the reverse-video state, 1 for on and 0 for off, in place of a
    // colour. After startPainting() it is empty and differs from both, so the first cell sends its
    // attribute either way.
    const std::uint32_t reverse = space ? cell.upper : 0;
    if (background_ != reverse) {
        out += reverse != 0 ? "\x1b[7m" : "\x1b[0m";
        background_ = reverse;
    }
    if (space)
        out += ' ';
    else if (cell.upper == cell.lower)
        out += fullBlock;
    else
        out += cell.upper != 0 ? upperHalfBlock : lowerHalfBlock;
    ++cursorColumn_;
}

void CellEncoder::draw(const Cell& cell, std::string& out) {
    if (depth() == ColourDepth::monochrome) return drawWithoutColours(cell, false, out);
    // A solid cell shows no foreground, so a change in that colour alone is neither sent nor
    // recorded.
    const bool solid = cell.upper == cell.lower;
    const bool newForeground = !solid && foreground_ != cell.upper;
    const bool newBackground = background_ != cell.lower;
    if (newForeground || newBackground) {
        out += "\x1b[";
        if (newForeground) appendColourParameters(out, depth(), false, cell.upper);
        if (newForeground && newBackground) out += ';';
        if (newBackground) appendColourParameters(out, depth(), true, cell.lower);
        out += 'm';
        if (newForeground) foreground_ = cell.upper;
        background_ = cell.lower;
    }
    if (solid)
        out += ' ';
    else
        out += upperHalfBlock;
    ++cursorColumn_;
}

void CellEncoder::paintBlack(TerminalSize screen, int row, int from, int to, std::string& out) {
    if (!lastCellWritable_ && row == screen.rows - 1) to = std::min(to, screen.columns - 1);
    // An empty range, such as a left margin of width 0, must not cost a cursor move.
    if (from >= to) return;
    const std::uint32_t black = colours_.terminalColour(0);
    moveTo(row, from, out);
    for (int column = from; column < to; ++column) draw(Cell{black, black}, out);
    // At the last column the cursor waits at the margin, or has wrapped: not known.
    if (to >= screen.columns) cursorRow_ = -1;
}

void CellEncoder::paintBlackAfterImage(TerminalSize screen, int row, int from, int to,
                                       std::string& out) {
    // Only the position is given up, which makes moveTo() send a full one; the selected colours
    // are taken to be as the last cell left them.
    cursorRow_ = -1;
    paintBlack(screen, row, from, std::min(to, screen.columns), out);
}

// An empty optional equals no colour, so after the reset the next cell selects whatever it needs.
void CellEncoder::startPainting(std::string& out) {
    out += "\x1b[0m";
    foreground_.reset();
    background_.reset();
    cursorRow_ = -1;
}

void CellEncoder::paintBlack(TerminalSize screen, std::string& out) {
    startPainting(out);
    for (int row = 0; row < screen.rows; ++row) paintBlack(screen, row, 0, screen.columns, out);
    // cells_ does not describe the black cells just written, so the next encode() must not compare
    // against it.
    forget();
}

void CellEncoder::paintMargins(const PictureLayout& layout, std::string& out) {
    const TerminalSize screen = layout.screen;
    // With top 2 and 20 picture rows on a 24-row screen, rows 0, 1, 22 and 23 are black
    // throughout, and rows 2 to 21 only beside the picture.
    for (int row = 0; row < screen.rows; ++row) {
        if (row < layout.top || row >= layout.top + layout.rows) {
            paintBlack(screen, row, 0, screen.columns, out);
        } else {
            paintBlack(screen, row, 0, layout.left, out);
            paintBlack(screen, row, layout.left + layout.columns, screen.columns, out);
        }
    }
}

void CellEncoder::drawRow(const PictureLayout& layout, const std::uint32_t* upper,
                          const std::uint32_t* lower, int row, bool redraw, std::string& out) {
    std::size_t at = static_cast<std::size_t>(row) * layout.columns;
    const bool withoutColours = depth() == ColourDepth::monochrome;
    // litAt() picks its threshold by position in the picture: with two pixels per cell, row 3
    // holds pixel rows 6 and 7; with one, both are 3.
    const int upperY = row * layout.pixelsPerCell, lowerY = upperY + layout.pixelsPerCell - 1;
    for (int column = 0; column < layout.columns; ++column, ++at) {
        const Cell cell = withoutColours ? Cell{litAt(upper[column], column, upperY),
                                                litAt(lower[column], column, lowerY)}
                                         : Cell{colours_.terminalColour(upper[column]),
                                                colours_.terminalColour(lower[column])};
        // A redraw cannot rely on the comparison: cells_ was just filled with zeros, which is also
        // the code of 24-bit black, so black cells would stay unpainted.
        if (!redraw && cells_[at] == cell) continue;
        cells_[at] = cell;
        const int screenRow = layout.top + row, screenColumn = layout.left + column;
        if (!lastCellWritable_ && screenRow == layout.screen.rows - 1 &&
            screenColumn == layout.screen.columns - 1)
            continue;
        moveTo(screenRow, screenColumn, out);
        if (withoutColours)
            drawWithoutColours(cell, layout.pixelsPerCell == 1, out);
        else
            draw(cell, out);
    }
    // A cell written in the last column leaves the cursor's next column to the terminal.
    if (cursorColumn_ >= layout.screen.columns) cursorRow_ = -1;
}

void CellEncoder::encode(const PictureLayout& layout, std::span<const std::uint32_t> pixels,
                         std::string& out) {
    const int width = layout.pixelWidth();
    if (pixels.size() != static_cast<std::size_t>(width) * layout.pixelHeight())
        throw std::invalid_argument("CellEncoder: picture does not match the layout");

    // An empty layout_ differs from every layout, so the first call and the one after forget()
    // both redraw.
    const bool redraw = layout_ != layout;
    if (redraw) {
        // Every cell of the screen gets painted: the margins black, then the whole picture.
        startPainting(out);
        paintMargins(layout, out);
        layout_ = layout;
        cells_.assign(static_cast<std::size_t>(layout.columns) * layout.rows, Cell{});
        pixels_.assign(pixels.begin(), pixels.end());
    }
    // With 80 pixels across and two per cell, a row of cells takes 160 pixels, and row 3 starts at
    // pixel 480.
    const std::size_t cellPixels = static_cast<std::size_t>(layout.pixelsPerCell) * width;
    for (int row = 0; row < layout.rows; ++row) {
        const std::size_t first = static_cast<std::size_t>(row) * cellPixels;
        const std::uint32_t* upper = pixels.data() + first;
        // With one pixel per cell both pointers name the same pixel row, which makes every cell
        // solid.
        const std::uint32_t* lower = upper + (layout.pixelsPerCell == 2 ? width : 0);
        // A row of cells whose pixel rows are as before needs no look.
        if (!redraw && std::equal(upper, upper + cellPixels, pixels_.begin() + first)) continue;
        std::copy(upper, upper + cellPixels, pixels_.begin() + first);
        drawRow(layout, upper, lower, row, redraw, out);
    }
}

}  // namespace title1
