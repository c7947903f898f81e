/*
 * Checks the scaler that enlarges the emulated screen to a window size, keeping source pixels
 * sharp and blending only where their edges fall inside an output pixel. A full scale by a fresh
 * scaler serves as the reference for the partial ways of drawing: by rows, by area and one row at
 * a time. Those partial draws rely on the buffer already holding the earlier picture, and on the
 * scaler naming every output pixel that a changed source pixel can affect. The blend arithmetic is
 * pinned down separately with literal colours.
 */
#include "hosts/window/sharp_scaler.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/timing.h"

namespace title1 {
namespace {

// A picture in which every pixel differs from its neighbours: colour from x and y.
std::vector<std::uint32_t> distinctPixels() {
    std::vector<std::uint32_t> rgb(screenWidth * screenHeight);
    for (int y = 0; y < screenHeight; ++y) {
        for (int x = 0; x < screenWidth; ++x) {
            // Since x is below 512 and y << 1 is below 4096, the two parts share no bits and every
            // pixel of the picture has its own colour. A match therefore identifies the exact
            // source pixel; x = 1, y = 1 gives 0x1002.
            rgb[y * screenWidth + x] = static_cast<std::uint32_t>((x << 12) | (y << 1)) & 0xFFFFFF;
        }
    }
    return rgb;
}

// Each call builds its own scaler and output, so nothing from an earlier draw can leak into a
// result used as the reference. The rows are packed, with the width as the distance between them.
std::vector<std::uint32_t> scaled(const std::vector<std::uint32_t>& rgb, PixelSize size) {
    SharpScaler scaler(size);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(size.width * size.height));
    scaler.scale(rgb, out.data(), size.width);
    return out;
}

TEST(BlendRgb, MixesEachChannelByWeight) {
    EXPECT_EQ(blendRgb(0x102030, 0xF0E0D0, 0), 0x102030u);
    EXPECT_EQ(blendRgb(0x102030, 0xF0E0D0, 256), 0xF0E0D0u);
    // Weights run from 0 for the first colour to 256 for the second, and fractions are dropped:
    // 255 * 128 / 256 = 127.5 becomes 0x7F. In the next case red is 255 * 192 / 256 = 191.25, or
    // 0xBF, and blue is 63.75, or 0x3F.
    EXPECT_EQ(blendRgb(0x000000, 0xFFFFFF, 128), 0x7F7F7Fu);
    EXPECT_EQ(blendRgb(0xFF0000, 0x0000FF, 64), 0xBF003Fu);
}

// Whole multiples are pure nearest neighbour: every source pixel an exact block.
TEST(SharpScaler, WholeMultiplesAreExactBlocks) {
    const auto rgb = distinctPixels();
    for (const PixelSize size : {PixelSize{320, 200}, PixelSize{960, 600}, PixelSize{1600, 1200}}) {
        const auto out = scaled(rgb, size);
        // The two factors are taken separately because they may differ: 1600x1200 makes blocks 5
        // wide and 6 high.
        const int kx = size.width / screenWidth;
        const int ky = size.height / screenHeight;
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) {
                ASSERT_EQ(out[y * size.width + x], rgb[(y / ky) * screenWidth + x / kx])
                    << size.width << "x" << size.height << " at " << x << "," << y;
            }
        }
    }
}

// At 4:3 sizes rows are 2.4, 3.6, 4.8 ... output rows tall: each source row shows as whole
// rows of its own colour, with at most one blended row between two of them, and in order.
TEST(SharpScaler, FourByThreeRowsAreEvenWithOneBlendAtMost) {
    const auto rgb = distinctPixels();
    for (const PixelSize size : {PixelSize{640, 480}, PixelSize{960, 720}, PixelSize{1280, 960},
                                 PixelSize{1440, 1080}, PixelSize{1000, 750}}) {
        const auto out = scaled(rgb, size);
        std::vector<int> pureRows(screenHeight, 0);
        int lastRow = -1;
        int blendsInARow = 0;
        // The middle output column starts exactly on a source column's edge at these even widths
        // (500 * 320 / 1000 = 160), so it shows one source column unmixed and only vertical
        // blending can alter its colour.
        const int x = size.width / 2;
        const int sourceX =
            static_cast<int>(static_cast<std::int64_t>(x) * screenWidth / size.width);
        for (int y = 0; y < size.height; ++y) {
            const std::uint32_t pixel = out[y * size.width + x];
            int row = -1;
            // The search begins at the last row found, since rows must come in order. An output
            // row showing an earlier source row would find no match and count towards the run of
            // blends.
            for (int r = std::max(0, lastRow); r < screenHeight && row < 0; ++r) {
                if (pixel == rgb[r * screenWidth + sourceX]) row = r;
            }
            if (row < 0) {
                ++blendsInARow;
                EXPECT_LE(blendsInARow, 1) << size.width << "x" << size.height << " row " << y;
                continue;
            }
            blendsInARow = 0;
            EXPECT_GE(row, lastRow);
            lastRow = row;
            ++pureRows[row];
        }
        // A source row can lose part of an output row at both its top and its bottom. At 480 high,
        // source row 1 spans 2.4 to 4.8 and only output row 3 lies wholly inside it, which agrees
        // with 480 / 200 - 1 = 1.
        const int least = size.height / screenHeight - 1;
        for (int r = 0; r < screenHeight; ++r) {
            EXPECT_GE(pureRows[r], least)
                << size.width << "x" << size.height << " source row " << r;
        }
    }
}

// Drawing only the rows that show a changed source row gives the same picture as drawing all.
TEST(SharpScaler, ChangedRowsAloneMakeTheSamePicture) {
    const PixelSize size{1000, 750};
    auto before = distinctPixels();
    auto after = before;
    for (int x = 0; x < screenWidth; ++x) {
        after[57 * screenWidth + x] = 0xFFFFFF;
        after[58 * screenWidth + x] = 0x00FF00;
    }
    SharpScaler scaler(size);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(size.width * size.height));
    scaler.scale(before, out.data(), size.width);
    // The range is half-open, so 57 to 59 means the two changed rows. At 3.75 output rows each
    // they span 213.75 to 221.25, so the output rows at either end can also contain parts of the
    // unchanged neighbours.
    const SharpScaler::Rows rows = scaler.rowsShowing(57, 59);
    EXPECT_GT(rows.end, rows.first);
    scaler.scaleRows(after, out.data(), size.width, rows);
    EXPECT_EQ(out, scaled(after, size));
}

// Drawing only the pixels that show a changed area of the source gives the same picture as
// drawing all, at sizes whose columns are whole blocks and at sizes where they blend; and
// nothing outside those pixels is written.
TEST(SharpScaler, ChangedAreaAloneMakesTheSamePicture) {
    struct Area {
        int firstColumn, endColumn, firstRow, endRow;
    };
    // The areas are the first pixel, the last pixel, one full-height column and a block in the
    // middle, so ranges that touch the picture's edges are covered as well as inner ones.
    const Area areas[] = {{0, 1, 0, 1}, {319, 320, 199, 200}, {40, 41, 0, 200}, {100, 230, 60, 90}};
    for (const PixelSize size :
         {PixelSize{960, 720}, PixelSize{1000, 750}, PixelSize{2560, 1600}, PixelSize{333, 250}}) {
        for (const Area& area : areas) {
            const auto before = distinctPixels();
            auto after = before;
            for (int y = area.firstRow; y < area.endRow; ++y) {
                for (int x = area.firstColumn; x < area.endColumn; ++x) {
                    // Inverting all 24 bits guarantees that every pixel in the area really
                    // changes.
                    after[y * screenWidth + x] ^= 0xFFFFFF;
                }
            }
            SharpScaler scaler(size);
            std::vector<std::uint32_t> out(static_cast<std::size_t>(size.width * size.height));
            scaler.scale(before, out.data(), size.width);
            const SharpScaler::Rows rows = scaler.rowsShowing(area.firstRow, area.endRow);
            const SharpScaler::Columns columns =
                scaler.columnsShowing(area.firstColumn, area.endColumn);
            ASSERT_GT(columns.end, columns.first);
            // Pixels outside the area hold a mark, which must stay.
            std::vector<std::uint32_t> marked = out;
            for (int y = 0; y < size.height; ++y) {
                for (int x = 0; x < size.width; ++x) {
                    const bool inside =
                        y >= rows.first && y < rows.end && x >= columns.first && x < columns.end;
                    // Source colours use only the low 24 bits, so this mark cannot be mistaken for
                    // one of them.
                    if (!inside) marked[y * size.width + x] = 0xFF000000u;
                }
            }
            // The same draw goes into two buffers for two questions: the marked one shows whether
            // anything outside the area was written, and the other, still holding the old picture,
            // shows whether the area was large enough to bring it fully up to date.
            scaler.scaleArea(after, marked.data(), size.width, rows, columns);
            scaler.scaleArea(after, out.data(), size.width, rows, columns);
            EXPECT_EQ(out, scaled(after, size)) << size.width << "x" << size.height << " area at "
                                                << area.firstColumn << "," << area.firstRow;
            for (int y = 0; y < size.height; ++y) {
                for (int x = 0; x < size.width; ++x) {
                    const bool inside =
                        y >= rows.first && y < rows.end && x >= columns.first && x < columns.end;
                    if (!inside) {
                        ASSERT_EQ(marked[y * size.width + x], 0xFF000000u) << x << "," << y;
                    }
                }
            }
        }
    }
}

// Row by row, blended rows and rows the scaler holds alike, the pixels are the picture's.
TEST(SharpScaler, RowByRowGivesThePicturesPixels) {
    const auto rgb = distinctPixels();
    for (const PixelSize size : {PixelSize{960, 720}, PixelSize{1000, 750}}) {
        const auto whole = scaled(rgb, size);
        // The ranges are the full width, a single pixel, and one that starts partway through a
        // source pixel: at 960 wide, column 17 is the last of the three columns showing source
        // column 5.
        for (const SharpScaler::Columns columns :
             {SharpScaler::Columns{0, size.width}, SharpScaler::Columns{301, 302},
              SharpScaler::Columns{17, 640}}) {
            SharpScaler scaler(size);
            std::vector<std::uint32_t> blended(static_cast<std::size_t>(size.width));
            scaler.beginRows();
            for (int y = 0; y < size.height; ++y) {
                const std::uint32_t* pixels = scaler.row(rgb, y, columns, blended.data());
                // The pixels are read through the returned pointer, not from the buffer passed in,
                // because a row need not be placed there. Its first element is column
                // columns.first rather than column 0, and it is copied before the next row is
                // asked for.
                const std::vector<std::uint32_t> got(pixels,
                                                     pixels + (columns.end - columns.first));
                const auto from = whole.begin() + y * size.width;
                ASSERT_EQ(got, std::vector<std::uint32_t>(from + columns.first, from + columns.end))
                    << size.width << "x" << size.height << " row " << y << " from column "
                    << columns.first;
            }
        }
    }
}

}  // namespace
}  // namespace title1
