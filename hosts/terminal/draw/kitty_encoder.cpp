/*
 * Sends the picture as compressed images laid over one another, and keeps count of which image
 * each cell shows. encode() either starts afresh with one image of the whole area or finds the
 * cells over changed pixels, groups them into rectangles and passes each to encodeImage(). That
 * scales the pixels, compresses and transmits them, then hands the covered cells to the new image
 * and deletes images left with no cell. owners_ and cellsShown_ have to change together, since the
 * deletions rest on their agreement.
 */
#include "hosts/terminal/draw/kitty_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

#include "hosts/terminal/draw/decimal.h"
#include "platform/timing.h"

namespace title1 {
namespace {

constexpr std::size_t chunkBytes = 4096;  // of base64, the most one command may carry
constexpr char base64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes become four digits. A remainder of one byte gives two digits and two padding signs,
// one of two bytes three digits and one sign: the single byte 0xFF becomes "/w==".
void appendBase64(std::string& out, std::span<const std::uint8_t> bytes) {
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
        for (int shift : {18, 12, 6, 0}) out += base64Digits[(v >> shift) & 63];
    }
    if (i < bytes.size()) {
        const std::uint32_t v = bytes[i] << 16 | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0u);
        out += base64Digits[(v >> 18) & 63];
        out += base64Digits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? base64Digits[(v >> 6) & 63] : '=';
        out += '=';
    }
}

}  // namespace

// The other members may stay stale, as the redraw that an empty layout_ brings on rebuilds them;
// nextId_ simply runs on.
void KittyEncoder::forget() {
    layout_.reset();
}

// The capital A asks for the image data to be freed too, not just the placements.
void KittyEncoder::deleteAll(std::string& out) {
    out += "\x1b_Ga=d,d=A,q=2\x1b\\";
}

void KittyEncoder::encode(const SixelLayout& layout, std::span<const std::uint32_t> pixels,
                          CellEncoder& cells, std::string& out) {
    constexpr std::size_t count = static_cast<std::size_t>(screenWidth) * screenHeight;
    if (pixels.size() != count) throw std::invalid_argument("KittyEncoder: not a whole frame");
    const bool redraw = layout_ != layout;
    if (redraw) {
        // Old images go first, then the ground is painted, then the new image is drawn on it.
        // layout_ and owners_ must be set before encodeImage(), which reads both.
        deleteAll(out);
        cells.paintBlack(layout.screen, out);
        layout_ = layout;
        // Owner 0 means no image, which no id can be, as ids start at 1.
        owners_.assign(static_cast<std::size_t>(layout.rows) * layout.columns, 0);
        cellsShown_.clear();
        encodeImage(pixels, 0, layout.rows, 0, layout.columns, out);
        shown_.assign(pixels.begin(), pixels.end());
        return;
    }
    // The changed cells' columns in each row of cells, from the changed pixels' spans.
    std::vector<int> firstColumn(static_cast<std::size_t>(layout.rows), layout.columns);
    // An end of 0 marks a row of cells without changes; the starting values let min and max take
    // the first span as it is.
    std::vector<int> endColumn(static_cast<std::size_t>(layout.rows), 0);
    for (int row = 0; row < screenHeight; ++row) {
        const std::size_t start = static_cast<std::size_t>(row) * screenWidth;
        int first = 0, last = screenWidth - 1;
        while (first < screenWidth && pixels[start + first] == shown_[start + first]) ++first;
        // Besides saving work, this guards the backward scan, which has no bound of its own and
        // relies on some pixel of the row being different.
        if (first == screenWidth) continue;
        while (pixels[start + last] == shown_[start + last]) --last;
        // The end is one past the cell holding the last changed output pixel. With offset 4, scale
        // 2 and cells 8 wide, a change in pixel 10 alone covers output pixels 24 and 25: first
        // cell 24 / 8 = 3, end 25 / 8 + 1 = 4.
        const int cellFirst = (layout.offsetX + first * layout.scale) / layout.cell.width;
        const int cellEnd =
            (layout.offsetX + (last + 1) * layout.scale - 1) / layout.cell.width + 1;
        // A source row's output rows end just before the first that shows the next source row.
        // They can straddle cells: with cells 16 high, output rows 14 to 17 mark cell rows 0 and
        // 1. For the last source row, firstRowShowing() is asked for screenHeight itself.
        const int firstY = layout.offsetY + layout.firstRowShowing(row);
        const int lastY = layout.offsetY + layout.firstRowShowing(row + 1) - 1;
        for (int cellRow = firstY / layout.cell.height; cellRow <= lastY / layout.cell.height;
             ++cellRow) {
            const auto r = static_cast<std::size_t>(cellRow);
            firstColumn[r] = std::min(firstColumn[r], cellFirst);
            endColumn[r] = std::max(endColumn[r], cellEnd);
        }
    }
    shown_.assign(pixels.begin(), pixels.end());
    for (int first = 0; first < layout.rows;) {
        if (endColumn[static_cast<std::size_t>(first)] == 0) {
            ++first;
            continue;
        }
        // Adjacent changed rows merge into one rectangle as wide as their spans together: columns
        // [5, 8) in row 2 and [10, 12) in row 3 become rows [2, 4), columns [5, 12). Unchanged
        // cells inside are sent again with the pixels they already show.
        int end = first, from = layout.columns, to = 0;
        for (; end < layout.rows && endColumn[static_cast<std::size_t>(end)] > 0; ++end) {
            from = std::min(from, firstColumn[static_cast<std::size_t>(end)]);
            to = std::max(to, endColumn[static_cast<std::size_t>(end)]);
        }
        encodeImage(pixels, first, end, from, to, out);
        first = end;
    }
}

void KittyEncoder::encodeImage(std::span<const std::uint32_t> pixels, int firstRow, int endRow,
                               int firstColumn, int endColumn, std::string& out) {
    const SixelLayout& layout = *layout_;
    // Pixel coordinates within the area, border included; the picture itself begins at offsetX,
    // offsetY.
    const int x0 = firstColumn * layout.cell.width, x1 = endColumn * layout.cell.width;
    const int y0 = firstRow * layout.cell.height, y1 = endRow * layout.cell.height;
    const int width = x1 - x0, height = y1 - y0;
    rgb_.resize(static_cast<std::size_t>(width) * height * 3);
    std::uint8_t* at = rgb_.data();
    for (int y = y0; y < y1; ++y) {
        // Positions outside the picture become black. `row` is null above and below it, and is
        // read only when `inside` holds.
        const int py = y - layout.offsetY;
        const bool inside = py >= 0 && py < layout.height();
        const std::uint32_t* row =
            inside ? pixels.data() + layout.sourceRow(py) * screenWidth : nullptr;
        for (int x = x0; x < x1; ++x) {
            const int px = x - layout.offsetX;
            const std::uint32_t rgb =
                inside && px >= 0 && px < layout.width() ? row[px / layout.scale] : 0;
            *at++ = static_cast<std::uint8_t>(rgb >> 16);
            *at++ = static_cast<std::uint8_t>(rgb >> 8);
            *at++ = static_cast<std::uint8_t>(rgb);
        }
    }
    // compressBound() gives the worst-case size, which compress2() takes as the room available and
    // replaces with the size used. packed_ keeps the larger size, so only its first packedSize
    // bytes are encoded.
    uLongf packedSize = compressBound(static_cast<uLong>(rgb_.size()));
    packed_.resize(packedSize);
    if (compress2(packed_.data(), &packedSize, rgb_.data(), static_cast<uLong>(rgb_.size()), 6) !=
        Z_OK)
        throw std::runtime_error("KittyEncoder: zlib failed");
    std::string payload;
    appendBase64(payload, std::span(packed_.data(), packedSize));

    const std::uint32_t id = nextId_++;
    // The image appears at the cursor, so its top-left cell is addressed first, counting from 1.
    out += "\x1b[";
    appendDecimal(out, static_cast<unsigned>(layout.top + firstRow + 1));
    out += ';';
    appendDecimal(out, static_cast<unsigned>(layout.left + firstColumn + 1));
    out += 'H';
    // A payload of 10000 digits goes out as 4096, 4096 and 1808, flagged m=1, m=1 and m=0; one of
    // exactly 4096 is a single command with m=0. Each full chunk holds whole groups of four
    // digits.
    for (std::size_t sent = 0; sent < payload.size() || sent == 0; sent += chunkBytes) {
        const bool more = sent + chunkBytes < payload.size();
        out += "\x1b_G";
        if (sent == 0) {
            // Transmit and show, 24-bit RGB, zlib, its size and id; no answer, cursor stays.
            out += "a=T,f=24,o=z,q=2,C=1,s=";
            appendDecimal(out, static_cast<unsigned>(width));
            out += ",v=";
            appendDecimal(out, static_cast<unsigned>(height));
            out += ",i=";
            appendDecimal(out, id);
            out += ',';
        }
        out += more ? "m=1;" : "m=0;";
        out.append(payload, sent, chunkBytes);
        out += "\x1b\\";
    }

    // The cells it covers are its now; the images no longer seen anywhere go.
    std::vector<std::uint32_t> hidden;
    for (int r = firstRow; r < endRow; ++r)
        for (int c = firstColumn; c < endColumn; ++c) {
            std::uint32_t& owner =
                owners_[static_cast<std::size_t>(r) * layout.columns + static_cast<std::size_t>(c)];
            // Each covered cell takes one from its former image's count: an image seen in 800
            // cells, then covered in 30, is left with 770. At zero it is only noted here and
            // deleted below, after its replacement has been sent, so no gap shows between them.
            if (owner != 0 && --cellsShown_[owner] == 0) hidden.push_back(owner);
            owner = id;
        }
    // The new image lies on top, so it starts out seen in every cell of its rectangle.
    cellsShown_[id] = (endRow - firstRow) * (endColumn - firstColumn);
    for (std::uint32_t gone : hidden) {
        cellsShown_.erase(gone);
        out += "\x1b_Ga=d,d=I,q=2,i=";
        appendDecimal(out, gone);
        out += "\x1b\\";
    }
}

}  // namespace title1
