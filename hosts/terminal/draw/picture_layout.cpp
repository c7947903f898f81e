#include "hosts/terminal/draw/picture_layout.h"

#include "hosts/terminal/draw/size_limits.h"

#include <algorithm>
#include <cstdint>

namespace title1 {

std::optional<PictureLayout> layoutFor(TerminalSize size, CellShape cell, int pixelsPerCell) {
    if (size.columns < minimumTerminalSize.columns || size.rows < minimumTerminalSize.rows ||
        cell.width <= 0 || cell.height <= 0)
        return std::nullopt;
    // A picture c cells wide is c * width pixels across and so 3/4 of that down: 3 c width /
    // (4 height) rows. The widest whose rows fit, then the nearest whole number of rows, which
    // never comes to more than the terminal has. No larger than largestCellPicture: the rest is
    // margin.
    const std::int64_t width = cell.width, height = cell.height;
    const std::int64_t fitColumns = std::min(size.columns, largestCellPicture.width);
    const std::int64_t fitRows = std::min(size.rows, largestCellPicture.height / pixelsPerCell);
    const auto columns =
        static_cast<int>(std::min<std::int64_t>(fitColumns, 4 * height * fitRows / (3 * width)));
    const auto rows = static_cast<int>((3 * width * columns + 2 * height) / (4 * height));
    if (columns < 1 || rows < 1) return std::nullopt;
    PictureLayout layout;
    layout.screen = size;
    layout.columns = columns;
    layout.rows = rows;
    layout.left = (size.columns - columns) / 2;
    layout.top = (size.rows - rows) / 2;
    layout.pixelsPerCell = pixelsPerCell;
    return layout;
}

}  // namespace title1
