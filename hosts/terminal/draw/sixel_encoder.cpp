/*
 * Compares each frame with the last one sent and writes escape sequences for the rows of cells
 * that differ. encode() marks changed cell rows, groups them into runs, uses coloursOfRows() to
 * cut each run where its colours outgrow the registers, and hands each piece to encodeImage(). The
 * layout, the column table and the shown pixels carry over between calls, so frames must be
 * encoded in the order the terminal receives them. The row and column lookups read layout_, which
 * encode() sets before using them.
 */
#include "hosts/terminal/draw/sixel_encoder.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "hosts/terminal/draw/decimal.h"
#include "platform/timing.h"

namespace title1 {
namespace {

constexpr int bandRows = 6;
constexpr std::uint32_t black = 0;
constexpr std::uint16_t notInImage = 0xFFFF;

unsigned percentOf(std::uint32_t level) {
    // Adding 127 before dividing rounds to the nearest percent: level 2 gives 327 / 255 = 1, level
    // 255 gives 100.
    return (level * 100 + 127) / 255;
}

// `count` sixels of value `bits`: "!count" and the character where that is shorter.
void appendRun(std::string& out, std::uint8_t bits, unsigned count) {
    // The six bits give 0 to 63, so the characters run from '?' (nothing set) to '~' (all six
    // rows).
    const char sixel = static_cast<char>('?' + bits);
    if (count >= 4) {
        out += '!';
        appendDecimal(out, count);
        out += sixel;
    } else {
        out.append(count, sixel);
    }
}

}  // namespace

void SixelEncoder::forget() {
    // An empty layout_ differs from any layout, so the next encode() takes the redraw path and
    // never compares against the stale shown_.
    layout_.reset();
}

int SixelEncoder::sourceRowOf(int areaY) const {
    const int y = areaY - layout_->offsetY;
    return y >= 0 && y < layout_->height() ? layout_->sourceRow(y) : -1;
}

int SixelEncoder::sourceColumnOf(int areaX) const {
    const int x = areaX - layout_->offsetX;
    return x >= 0 && x < layout_->width() ? x / layout_->scale : -1;
}

void SixelEncoder::coloursOfRows(std::span<const std::uint32_t> pixels, int first, int end,
                                 std::vector<std::uint32_t>& colours) const {
    colours.clear();
    const int cellHeight = layout_->cell.height;
    const bool sideMargins = layout_->offsetX > 0 || layout_->width() < layout_->areaWidth();
    if (sideMargins) colours.push_back(black);
    // Not -1, which is a real answer here: a first row in the black border must not look like a
    // repeat.
    int lastRow = -2;
    for (int y = first * cellHeight; y < end * cellHeight; ++y) {
        const int row = sourceRowOf(y);
        // Scaling repeats screen rows on neighbouring terminal rows, and a repeat would add no new
        // colours.
        if (row == lastRow) continue;
        lastRow = row;
        if (row < 0) {
            colours.push_back(black);
            continue;
        }
        const auto start = pixels.begin() + row * screenWidth;
        for (auto p = start; p != start + screenWidth; ++p) colours.push_back(*p & 0xFFFFFF);
    }
    std::sort(colours.begin(), colours.end());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
}

void SixelEncoder::encode(const SixelLayout& layout, std::span<const std::uint32_t> pixels,
                          CellEncoder& cells, std::string& out) {
    constexpr std::size_t count = static_cast<std::size_t>(screenWidth) * screenHeight;
    // Thrown before anything is appended or remembered, so a wrong size leaves the encoder's state
    // as it was.
    if (pixels.size() != count) throw std::invalid_argument("SixelEncoder: not a whole frame");
    const bool redraw = layout_ != layout;
    if (redraw) {
        cells.paintBlack(layout.screen, out);
        // Must come before the loop below, since sourceColumnOf() reads layout_.
        layout_ = layout;
        columnSource_.resize(static_cast<std::size_t>(layout.areaWidth()));
        for (int x = 0; x < layout.areaWidth(); ++x)
            columnSource_[static_cast<std::size_t>(x)] = sourceColumnOf(x);
    }
    // The rows of cells over the screen rows that changed: all of them after a redraw.
    std::vector<bool> rowChanged(static_cast<std::size_t>(layout.rows), redraw);
    // After a redraw every row is already marked, and shown_ may still be empty.
    if (!redraw)
        for (int row = 0; row < screenHeight; ++row) {
            const auto start = pixels.begin() + row * screenWidth;
            if (std::equal(start, start + screenWidth, shown_.begin() + row * screenWidth))
                continue;
            // The terminal rows showing this screen row end just before the next one's first. At
            // scale 1, row 0 covers 0 to 1 and row 1 only 2.
            const int firstY = layout.offsetY + layout.firstRowShowing(row);
            const int lastY = layout.offsetY + layout.firstRowShowing(row + 1) - 1;
            for (int cellRow = firstY / layout.cell.height; cellRow <= lastY / layout.cell.height;
                 ++cellRow)
                rowChanged[static_cast<std::size_t>(cellRow)] = true;
        }
    shown_.assign(pixels.begin(), pixels.end());
    if (std::find(rowChanged.begin(), rowChanged.end(), true) == rowChanged.end()) return;

    std::vector<std::uint32_t> colours, more, joined;
    for (int first = 0; first < layout.rows;) {
        if (!rowChanged[static_cast<std::size_t>(first)]) {
            ++first;
            continue;
        }
        // A run of changed rows of cells, and more below it until the run is a whole number of
        // bands high: a terminal that clears the cells an image's last band reaches into would
        // otherwise clear part of a row of the picture that no image redraws.
        int runEnd = first + 1;
        // With cells 16 pixels high, one changed row grows to three, as 48 is the first multiple
        // of 16 that six divides. Added rows are marked changed, so they are still drawn if the
        // run is split by colours.
        while (runEnd < layout.rows && (rowChanged[static_cast<std::size_t>(runEnd)] ||
                                        (runEnd - first) * layout.cell.height % bandRows != 0))
            rowChanged[static_cast<std::size_t>(runEnd++)] = true;
        // As many rows of cells as one image's colours allow, at least one.
        coloursOfRows(pixels, first, first + 1, colours);
        int end = first + 1;
        while (end < runEnd) {
            coloursOfRows(pixels, end, end + 1, more);
            joined.clear();
            std::set_union(colours.begin(), colours.end(), more.begin(), more.end(),
                           std::back_inserter(joined));
            // A first row already over the limit stops here at once, leaving end at first + 1.
            if (joined.size() > static_cast<std::size_t>(registers_)) break;
            colours.swap(joined);
            ++end;
        }
        const std::span<const std::uint32_t> all(colours);
        // Goes round more than once only for a single row of cells over the limit: 40 colours with
        // 16 registers make shares of 16, 16 and 8.
        for (std::size_t share = 0; share < all.size();
             share += static_cast<std::size_t>(registers_))
            encodeImage(pixels, first, end,
                        all.subspan(share, std::min(all.size() - share,
                                                    static_cast<std::size_t>(registers_))),
                        out);
        // The rest of a split run is measured afresh from here and may grow again to whole bands.
        first = end;
    }
    // Some terminals clear, in their own background, a column of cells right of an image and the
    // cells its last band reaches below it: margins, painted black again.
    const int right = layout.left + layout.columns;
    for (int row = layout.top; row <= layout.top + layout.rows; ++row)
        cells.paintBlackAfterImage(layout.screen, row, right, right + 1, out);
    cells.paintBlackAfterImage(layout.screen, layout.top + layout.rows, layout.left, right, out);
}

void SixelEncoder::encodeImage(std::span<const std::uint32_t> pixels, int firstRow, int endRow,
                               std::span<const std::uint32_t> colours, std::string& out) {
    const SixelLayout& layout = *layout_;
    const int width = layout.areaWidth();
    const int firstY = firstRow * layout.cell.height;
    const int endY = endRow * layout.cell.height;
    out += "\x1b[";
    // Cursor positions count from 1, the layout from 0.
    appendDecimal(out, static_cast<unsigned>(layout.top + firstRow + 1));
    out += ';';
    appendDecimal(out, static_cast<unsigned>(layout.left + 1));
    // Square pixels (9), what is not named left as it is (1); the image's size, pixels 1:1.
    out += "H\x1bP9;1;0q\"1;1;";
    appendDecimal(out, static_cast<unsigned>(width));
    out += ';';
    appendDecimal(out, static_cast<unsigned>(endY - firstY));
    // A colour's register is its index in this image's share, so each image defines its registers
    // anew.
    for (std::size_t c = 0; c < colours.size(); ++c) {
        out += '#';
        appendDecimal(out, static_cast<unsigned>(c));
        out += ";2;";
        appendDecimal(out, percentOf((colours[c] >> 16) & 0xFF));
        out += ';';
        appendDecimal(out, percentOf((colours[c] >> 8) & 0xFF));
        out += ';';
        appendDecimal(out, percentOf(colours[c] & 0xFF));
    }
    const auto numberOf = [&](std::uint32_t rgb) -> std::uint16_t {
        // The binary search relies on the colours being sorted, which the union and the shares
        // preserve.
        const auto at = std::lower_bound(colours.begin(), colours.end(), rgb);
        return at != colours.end() && *at == rgb ? static_cast<std::uint16_t>(at - colours.begin())
                                                 : notInImage;
    };
    // Black sorts first, so of several shares only the first can hold it; the other images skip
    // the border.
    const std::uint16_t blackNumber = numberOf(black);

    const auto colourCount = colours.size();
    bits_.assign(colourCount * static_cast<std::size_t>(width), 0);
    // An empty range, first past last, means the colour has not appeared in this band.
    std::vector<int> firstX(colourCount, width), lastX(colourCount, -1);
    std::vector<std::size_t> bandColours;
    rowColours_.resize(screenWidth);
    // Kept across bands, as one screen row can straddle two of them.
    int rowColoursOf = -2;
    for (int bandY = firstY; bandY < endY; bandY += bandRows) {
        if (bandY > firstY) out += '-';
        bandColours.clear();
        for (int k = 0; k < bandRows && bandY + k < endY; ++k) {
            const int row = sourceRowOf(bandY + k);
            if (row >= 0 && row != rowColoursOf) {
                const std::size_t start = static_cast<std::size_t>(row) * screenWidth;
                for (std::size_t x = 0; x < screenWidth; ++x)
                    rowColours_[x] = numberOf(pixels[start + x] & 0xFFFFFF);
                rowColoursOf = row;
            }
            // The band's top row is the lowest bit.
            const auto bit = static_cast<std::uint8_t>(1 << k);
            for (int x = 0; x < width; ++x) {
                const int column = columnSource_[static_cast<std::size_t>(x)];
                const std::uint16_t c = row < 0 || column < 0
                                            ? blackNumber
                                            : rowColours_[static_cast<std::size_t>(column)];
                if (c == notInImage) continue;  // a colour of another image
                if (lastX[c] < 0) bandColours.push_back(c);
                firstX[c] = std::min(firstX[c], x);
                lastX[c] = std::max(lastX[c], x);
                bits_[c * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] |= bit;
            }
        }
        // Each pixel has one colour, so the order of the passes does not change the picture.
        std::sort(bandColours.begin(), bandColours.end());
        for (std::size_t i = 0; i < bandColours.size(); ++i) {
            const std::size_t c = bandColours[i];
            if (i > 0) out += '$';  // back to the band's start for the next colour
            out += '#';
            appendDecimal(out, static_cast<unsigned>(c));
            std::uint8_t* bits = bits_.data() + c * static_cast<std::size_t>(width);
            // Empty sixels step over the columns before the colour's first; those after its last
            // are not sent.
            if (firstX[c] > 0) appendRun(out, 0, static_cast<unsigned>(firstX[c]));
            for (int x = firstX[c]; x <= lastX[c];) {
                int end = x + 1;
                while (end <= lastX[c] && bits[end] == bits[x]) ++end;
                appendRun(out, bits[x], static_cast<unsigned>(end - x));
                x = end;
            }
            // Clears just the columns used. Bits left behind would be merged into the next band by
            // the |= above.
            std::fill(bits + firstX[c], bits + lastX[c] + 1, 0);
            firstX[c] = width;
            lastX[c] = -1;
        }
    }
    // Ends the sixel string, so that what follows is read as ordinary output again.
    out += "\x1b\\";
}

}  // namespace title1
