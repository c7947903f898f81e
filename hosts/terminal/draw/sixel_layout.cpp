#include "hosts/terminal/draw/sixel_layout.h"

#include <algorithm>

#include "platform/timing.h"

namespace title1 {

int SixelLayout::width() const {
    return screenWidth * scaleX;
}

int SixelLayout::height() const {
    return screenHeight * scaleY;
}

std::optional<SixelLayout> sixelLayoutFor(TerminalSize size, CellShape cell,
                                          std::optional<PixelArea> largest) {
    if (size.columns < minimumTerminalSize.columns || size.rows < minimumTerminalSize.rows ||
        cell.width <= 0 || cell.height <= 0)
        return std::nullopt;
    int width = size.columns * cell.width;
    int height = (size.rows - 1) * cell.height;
    if (largest && largest->width > 0 && largest->height > 0) {
        width = std::min(width, largest->width);
        height = std::min(height, largest->height);
    }
    SixelLayout layout;
    layout.screen = size;
    layout.cell = cell;
    if (const int k = std::min(width / (5 * screenWidth), height / (6 * screenHeight)); k >= 1) {
        layout.scaleX = 5 * k;
        layout.scaleY = 6 * k;
    } else if (const int s = std::min(width / screenWidth, height / screenHeight); s >= 1) {
        layout.scaleX = s;
        layout.scaleY = s;
    } else {
        return std::nullopt;
    }
    layout.left = (size.columns * cell.width - layout.width()) / 2 / cell.width;
    layout.top = ((size.rows - 1) * cell.height - layout.height()) / 2 / cell.height;
    return layout;
}

}  // namespace title1
