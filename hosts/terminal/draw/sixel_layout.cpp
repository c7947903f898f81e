#include "hosts/terminal/draw/sixel_layout.h"

#include <algorithm>
#include <cstdint>

#include "hosts/terminal/draw/size_limits.h"

#include "platform/timing.h"

namespace title1 {
namespace {

// The picture's height over its width: 4:3.
constexpr int aspectWidth = 4, aspectHeight = 3;
constexpr int bandRows = 6;  // a sixel image's rows come in bands of six

std::int64_t cellsFor(std::int64_t pixels, int cellPixels) {
    return (pixels + cellPixels - 1) / cellPixels;
}

}  // namespace

int SixelLayout::width() const {
    return screenWidth * scale;
}

int SixelLayout::height() const {
    return screenWidth * aspectHeight / aspectWidth * scale;
}

std::optional<SixelLayout> sixelLayoutFor(TerminalSize size, CellShape cell,
                                          std::optional<PixelArea> largest) {
    if (size.columns < minimumTerminalSize.columns || size.rows < minimumTerminalSize.rows ||
        cell.width <= 0 || cell.height <= 0)
        return std::nullopt;
    const std::int64_t unitWidth = screenWidth;
    const std::int64_t unitHeight = screenWidth * aspectHeight / aspectWidth;
    // The area the image may take: every column, every row but the last, in whole cells, less
    // the five rows an image's last band of six may reach below its area.
    std::int64_t widest = std::int64_t{size.columns} * cell.width;
    std::int64_t tallest = std::int64_t{size.rows - 1} * cell.height - (bandRows - 1);
    // The sizes come from the terminal: bounded, and in a wide type.
    widest = std::min<std::int64_t>(widest, largestGraphicsPicture.width);
    tallest = std::min<std::int64_t>(tallest, largestGraphicsPicture.height);
    if (largest && largest->width > 0 && largest->height > 0) {
        widest = std::min<std::int64_t>(widest, largest->width / cell.width * cell.width);
        tallest = std::min<std::int64_t>(tallest, largest->height / cell.height * cell.height);
    }
    // The largest scale whose picture, rounded up to whole cells, still fits.
    std::int64_t scale = std::min(widest / unitWidth, tallest / unitHeight);
    while (scale >= 1 && (cellsFor(scale * unitWidth, cell.width) * cell.width > widest ||
                          cellsFor(scale * unitHeight, cell.height) * cell.height > tallest))
        --scale;
    if (scale < 1) return std::nullopt;
    SixelLayout layout;
    layout.screen = size;
    layout.cell = cell;
    layout.scale = static_cast<int>(scale);
    layout.columns = static_cast<int>(cellsFor(scale * unitWidth, cell.width));
    layout.rows = static_cast<int>(cellsFor(scale * unitHeight, cell.height));
    layout.left = (size.columns - layout.columns) / 2;
    layout.top = (size.rows - 1 - layout.rows) / 2;
    layout.offsetX = (layout.areaWidth() - layout.width()) / 2;
    layout.offsetY = (layout.areaHeight() - layout.height()) / 2;
    return layout;
}

}  // namespace title1
