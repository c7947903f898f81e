#include "hosts/terminal/draw/sixel_layout.h"

#include <algorithm>
#include <cstdint>

#include "hosts/terminal/draw/size_limits.h"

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
    // In a wide type: the sizes come from the terminal.
    std::int64_t width = std::int64_t{size.columns} * cell.width;
    std::int64_t height = std::int64_t{size.rows - 1} * cell.height;
    width = std::min<std::int64_t>(width, largestGraphicsPicture.width);
    height = std::min<std::int64_t>(height, largestGraphicsPicture.height);
    if (largest && largest->width > 0 && largest->height > 0) {
        width = std::min<std::int64_t>(width, largest->width);
        height = std::min<std::int64_t>(height, largest->height);
    }
    SixelLayout layout;
    layout.screen = size;
    layout.cell = cell;
    if (const auto k =
            static_cast<int>(std::min(width / (5 * screenWidth), height / (6 * screenHeight)));
        k >= 1) {
        layout.scaleX = 5 * k;
        layout.scaleY = 6 * k;
    } else if (const auto s =
                   static_cast<int>(std::min(width / screenWidth, height / screenHeight));
               s >= 1) {
        layout.scaleX = s;
        layout.scaleY = s;
    } else {
        return std::nullopt;
    }
    layout.left = static_cast<int>((std::int64_t{size.columns} * cell.width - layout.width()) / 2 /
                                   cell.width);
    layout.top = static_cast<int>((std::int64_t{size.rows - 1} * cell.height - layout.height()) /
                                  2 / cell.height);
    return layout;
}

}  // namespace title1
