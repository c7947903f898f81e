/*
 * Two tables made once per output size give each output column and row its two source positions
 * and a blend weight. Drawing stretches a source row across into scaledRows_, then hands out that
 * stretched row or a blend of two. A stretched row counts as current while its mark equals pass_,
 * so beginRows() has to run before the rows of a new picture or of other columns are asked for, or
 * old pixels are reused.
 */
#include "hosts/window/sharp_scaler.h"

#include <algorithm>
#include <cstring>

#include "platform/timing.h"

namespace title1 {

std::vector<SharpScaler::Tap> SharpScaler::taps(int outputSide, int sourceSide) {
    // The pre-scaled side is k source pixels each; output pixel i samples it linearly at its
    // centre, (i + 1/2) * prescaled / output - 1/2 texels, kept in whole numbers as a fraction
    // over 2 * output.
    const int k = std::max(1, (outputSide + sourceSide - 1) / sourceSide);
    // For 320 to 800, k is 3 and this is 960. Output pixel 2 gets numerator 4000 over 1600: texel
    // 2, the last of source 0, with texel 3 in source 1, and a weight of 128.
    const std::int64_t prescaled = std::int64_t{sourceSide} * k;
    const std::int64_t denominator = 2 * std::int64_t{outputSide};
    std::vector<Tap> result(static_cast<std::size_t>(std::max(0, outputSide)));
    for (int i = 0; i < outputSide; ++i) {
        const std::int64_t numerator =
            std::max<std::int64_t>(0, (2 * i + 1) * prescaled - outputSide);
        const std::int64_t texel = std::min(numerator / denominator, prescaled - 1);
        // Held to the last texel, since at equal sizes the last output pixel would otherwise name
        // a source one past the edge.
        const std::int64_t nextTexel = std::min(texel + 1, prescaled - 1);
        Tap& tap = result[static_cast<std::size_t>(i)];
        tap.first = static_cast<int>(texel / k);
        tap.second = static_cast<int>(nextTexel / k);
        if (tap.second != tap.first) {
            const std::int64_t fraction = numerator - texel * denominator;
            tap.weight =
                static_cast<std::uint32_t>((fraction * 256 + denominator / 2) / denominator);
        }
        // A fraction that rounds to nothing leaves a single source, so showing() does not count
        // this pixel as depending on the neighbour.
        if (tap.weight == 0) tap.second = tap.first;
    }
    return result;
}

SharpScaler::SharpScaler(PixelSize size)
    : size_(size),
      columns_(taps(size.width, screenWidth)),
      rows_(taps(size.height, screenHeight)),
      scaledRows_(static_cast<std::size_t>(std::max(0, size.width)) * screenHeight),
      scaledPass_(screenHeight, 0) {}

void SharpScaler::scaleAcross(std::span<const std::uint32_t> rgb, int sourceRow, Columns columns) {
    // The mark does not record which columns were scaled, so they must stay the same throughout a
    // pass.
    if (scaledPass_[static_cast<std::size_t>(sourceRow)] == pass_) return;
    scaledPass_[static_cast<std::size_t>(sourceRow)] = pass_;
    const std::uint32_t* source = rgb.data() + sourceRow * screenWidth;
    std::uint32_t* scaled =
        scaledRows_.data() + sourceRow * static_cast<std::size_t>(size_.width) + columns.first;
    for (int x = columns.first; x < columns.end; ++x) {
        const Tap& tap = columns_[static_cast<std::size_t>(x)];
        *scaled++ = tap.weight == 0 ? source[tap.first]
                                    : blendRgb(source[tap.first], source[tap.second], tap.weight);
    }
}

const std::uint32_t* SharpScaler::row(std::span<const std::uint32_t> rgb, int y, Columns columns,
                                      std::uint32_t* blended) {
    const auto width = static_cast<std::size_t>(size_.width);
    const Tap& tap = rows_[static_cast<std::size_t>(y)];
    scaleAcross(rgb, tap.first, columns);
    // Each source row has its own stretch of scaledRows_, so scaling the second below leaves this
    // pointer's pixels intact.
    const std::uint32_t* first = scaledRows_.data() + tap.first * width + columns.first;
    if (tap.weight == 0) return first;
    scaleAcross(rgb, tap.second, columns);
    const std::uint32_t* second = scaledRows_.data() + tap.second * width + columns.first;
    const auto count = static_cast<std::size_t>(columns.end - columns.first);
    for (std::size_t x = 0; x < count; ++x) blended[x] = blendRgb(first[x], second[x], tap.weight);
    return blended;
}

void SharpScaler::scaleArea(std::span<const std::uint32_t> rgb, std::uint32_t* out, int pitchPixels,
                            Rows rows, Columns columns) {
    // Clipped before use because row() indexes its tables unchecked.
    columns = {std::max(0, columns.first), std::min(columns.end, size_.width)};
    if (columns.end <= columns.first) return;
    beginRows();
    const auto count = static_cast<std::size_t>(columns.end - columns.first);
    for (int y = std::max(0, rows.first); y < std::min(rows.end, size_.height); ++y) {
        std::uint32_t* line = out + static_cast<std::ptrdiff_t>(y) * pitchPixels + columns.first;
        // The output line doubles as the blend buffer, so blended rows are already in place and
        // only unblended ones need the copy.
        const std::uint32_t* pixels = row(rgb, y, columns, line);
        if (pixels != line) std::memcpy(line, pixels, count * sizeof *line);
    }
}

// Sources never decrease along the table, so the matches form one unbroken run. At 320 to 800,
// source column 1 gives [2, 5), sharing blended pixel 2 with column 0.
SharpScaler::Span SharpScaler::showing(const std::vector<Tap>& taps, int firstSource,
                                       int endSource) {
    const int side = static_cast<int>(taps.size());
    Span span{side, 0};
    for (int i = 0; i < side; ++i) {
        const Tap& tap = taps[static_cast<std::size_t>(i)];
        if (tap.second >= firstSource && tap.first < endSource) {
            span.first = std::min(span.first, i);
            span.end = i + 1;
        }
    }
    // Without a match, first still holds the table's size; this makes the empty span {0, 0}.
    if (span.end == 0) span.first = 0;
    return span;
}

}  // namespace title1
