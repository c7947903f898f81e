#include "hosts/terminal/picture_layout.h"

#include <algorithm>

namespace title1 {

std::optional<PictureLayout> layoutFor(TerminalSize size) {
    if (size.columns < minimumTerminalSize.columns || size.rows < minimumTerminalSize.rows)
        return std::nullopt;
    // Width w needs 3w/4 pixel rows, 3w/8 cell rows: the widest picture whose height fits.
    const int columns = std::min(size.columns, 8 * size.rows / 3);
    const int rows = (3 * columns + 4) / 8;  // nearest whole cell row; never more than size.rows
    PictureLayout layout;
    layout.columns = columns;
    layout.rows = rows;
    layout.left = (size.columns - columns) / 2;
    layout.top = (size.rows - rows) / 2;
    return layout;
}

}  // namespace title1
