/*
 * Turns a picture into terminal escape sequences, two pixels to a character cell: the foreground
 * colours the upper half and the background the lower. encode compares each picture with the one
 * before and writes just the cells that changed, through moveTo and draw. Those two rely on the
 * remembered cursor position and colours, so the output must reach the terminal whole and in
 * order, and forget must be called once the screen no longer matches it.
 */
#include "hosts/terminal/cell_encoder.h"

#include <algorithm>
#include <stdexcept>

namespace title1 {
namespace {

constexpr std::string_view upperHalfBlock = "\u2580";

}  // namespace

void CellEncoder::forget() {
    // With no layout stored, the next encode takes the redraw path, which sets up the remaining
    // state afresh.
    layout_.reset();
}

std::uint32_t CellEncoder::colourOf(std::uint32_t rgb) {
    if (rgb != lastRgb_) {
        lastRgb_ = rgb;
        lastColour_ = terminalColour(depth_, rgb);
    }
    return lastColour_;
}

void CellEncoder::moveTo(int row, int column, std::string& out) {
    if (row == cursorRow_ && column == cursorColumn_) return;
    if (row == cursorRow_ && column > cursorColumn_) {
        // Cursor forward: shorter than a full position over a gap in the same row.
        out += "\x1b[";
        // A missing number means one column: going from column 4 to 7 sends ESC[3C, from 4 to 5
        // just ESC[C.
        if (column - cursorColumn_ > 1) out += std::to_string(column - cursorColumn_);
        out += 'C';
    } else {
        out += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
    }
    cursorRow_ = row;
    cursorColumn_ = column;
}

void CellEncoder::draw(const Cell& cell, std::string& out) {
    const bool solid = cell.upper == cell.lower;
    // A solid cell is drawn as a space, which shows no foreground, so the terminal's foreground is
    // left as it was and stays on record.
    const bool newForeground = !solid && foreground_ != cell.upper;
    const bool newBackground = background_ != cell.lower;
    if (newForeground || newBackground) {
        out += "\x1b[";
        if (newForeground) appendColourParameters(out, depth_, false, cell.upper);
        if (newForeground && newBackground) out += ';';
        if (newBackground) appendColourParameters(out, depth_, true, cell.lower);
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

void CellEncoder::encode(const PictureLayout& layout, std::span<const std::uint32_t> pixels,
                         std::string& out) {
    const int width = layout.pixelWidth();
    if (pixels.size() != static_cast<std::size_t>(width) * layout.pixelHeight())
        throw std::invalid_argument("CellEncoder: picture does not match the layout");

    const bool redraw = layout_ != layout;
    if (redraw) {
        // Black margins like the window's; erasing fills with the current background colour.
        out += "\x1b[0;";
        appendColourParameters(out, depth_, true, terminalColour(depth_, 0));
        out += "m\x1b[2J";
        foreground_.reset();
        background_ = terminalColour(depth_, 0);
        // No cell has row -1, so the first moveTo sends a full position.
        cursorRow_ = -1;
        cursorColumn_ = -1;
        layout_ = layout;
        cells_.assign(static_cast<std::size_t>(layout.columns) * layout.rows, Cell{});
        pixels_.assign(pixels.begin(), pixels.end());
    }
    for (int row = 0; row < layout.rows; ++row) {
        // Each cell row covers two pixel rows: at a width of 80, row 3 starts at pixel 480 and its
        // lower half at 560.
        const std::size_t first = static_cast<std::size_t>(2 * row) * width;
        const std::uint32_t* upper = pixels.data() + first;
        const std::uint32_t* lower = upper + width;
        // A row of cells whose two pixel rows are as before needs no look.
        if (!redraw && std::equal(upper, lower + width, pixels_.begin() + first)) continue;
        std::copy(upper, lower + width, pixels_.begin() + first);
        std::size_t at = static_cast<std::size_t>(row) * layout.columns;
        for (int column = 0; column < layout.columns; ++column, ++at) {
            const Cell cell{colourOf(upper[column]), colourOf(lower[column])};
            // Different pixels can map to the same terminal colour, so the converted cells are
            // compared as well.
            if (!redraw && cells_[at] == cell) continue;
            cells_[at] = cell;
            moveTo(layout.top + row, layout.left + column, out);
            draw(cell, out);
        }
        // A cell written in the last column leaves the cursor's next column to the terminal.
        if (cursorColumn_ >= layout.left + layout.columns) cursorRow_ = -1;
    }
}

}  // namespace title1
