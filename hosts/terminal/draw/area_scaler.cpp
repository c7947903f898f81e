/*
 * Resizes an image of packed 8-bit red, green and blue by averaging, for each output pixel, the
 * source area it covers. The constructor works out once, for each axis, which source pixels an
 * output pixel overlaps and by how much; scale and rescale then only multiply and add those
 * integer weights. rescale can refresh an earlier result by recomputing just the output rows that
 * changed source rows touch.
 */
#include "hosts/terminal/draw/area_scaler.h"

#include <algorithm>
#include <stdexcept>

namespace title1 {

AreaScaler::AreaScaler(int sourceWidth, int sourceHeight, int outputWidth, int outputHeight)
    : sourceWidth_(sourceWidth),
      sourceHeight_(sourceHeight),
      outputWidth_(outputWidth),
      outputHeight_(outputHeight) {
    // Has to come before the arithmetic below, where a zero size would mean a division by zero.
    if (sourceWidth <= 0 || sourceHeight <= 0 || outputWidth <= 0 || outputHeight <= 0)
        throw std::invalid_argument("AreaScaler: sizes must be positive");
    total_ = static_cast<std::uint64_t>(sourceWidth) * static_cast<std::uint64_t>(sourceHeight);
    if (total_ > (1u << 16)) throw std::invalid_argument("AreaScaler: at most 65536 source pixels");
    // Adding total_ - 1 before the division rounds the reciprocal up.
    reciprocal_ = ((std::uint64_t{1} << reciprocalShift) + total_ - 1) / total_;
    columns_ = spans(sourceWidth, outputWidth);
    rows_ = spans(sourceHeight, outputHeight);
}

std::vector<AreaScaler::Span> AreaScaler::spans(int sourceLength, int outputLength) {
    // Measured in 1/(source*output) of the whole length: output pixel o covers
    // [o*source, (o+1)*source), source pixel s covers [s*output, (s+1)*output).
    std::vector<Span> result(static_cast<std::size_t>(outputLength));
    // From 3 source pixels to 2, pixel 0 covers [0, 3) and gets weights 2 and 1 from source 0;
    // pixel 1 covers [3, 6) and gets 1 and 2 from source 1. The weights of a span add up to
    // sourceLength.
    for (int o = 0; o < outputLength; ++o) {
        const long begin = static_cast<long>(o) * sourceLength;
        const long end = begin + sourceLength;
        Span& span = result[static_cast<std::size_t>(o)];
        span.first = static_cast<int>(begin / outputLength);
        for (int s = span.first; static_cast<long>(s) * outputLength < end; ++s) {
            const long covered = std::min(end, static_cast<long>(s + 1) * outputLength) -
                                 std::max(begin, static_cast<long>(s) * outputLength);
            span.weights.push_back(static_cast<std::uint32_t>(covered));
        }
    }
    return result;
}

std::vector<std::uint32_t> AreaScaler::scale(std::span<const std::uint32_t> source) const {
    std::vector<std::uint32_t> out;
    // With every row marked as changed, no pixel of the new vector is left unwritten.
    rescale(source, std::vector<bool>(static_cast<std::size_t>(sourceHeight_), true), out);
    return out;
}

void AreaScaler::rescale(std::span<const std::uint32_t> source,
                         const std::vector<bool>& changedRows,
                         std::vector<std::uint32_t>& out) const {
    if (source.size() != static_cast<std::size_t>(sourceWidth_) * sourceHeight_ ||
        changedRows.size() != static_cast<std::size_t>(sourceHeight_))
        throw std::invalid_argument("AreaScaler: source has the wrong size");
    out.resize(static_cast<std::size_t>(outputWidth_) * outputHeight_);
    std::size_t at = 0;
    for (const Span& row : rows_) {
        // A skipped row keeps what out already holds, so out must be the earlier result for the
        // same sizes. With 3 rows scaled to 2, a change in source row 1 renews both output rows,
        // one in row 0 only the first.
        const auto first = changedRows.begin() + row.first;
        if (std::find(first, first + static_cast<long>(row.weights.size()), true) ==
            first + static_cast<long>(row.weights.size())) {
            at += static_cast<std::size_t>(outputWidth_);
            continue;
        }
        for (const Span& column : columns_) {
            std::uint64_t red = 0, green = 0, blue = 0;
            for (std::size_t dy = 0; dy < row.weights.size(); ++dy) {
                const std::uint32_t* line =
                    source.data() + (static_cast<std::size_t>(row.first) + dy) * sourceWidth_ +
                    column.first;
                for (std::size_t dx = 0; dx < column.weights.size(); ++dx) {
                    // Over one output pixel these products add up to sourceWidth_ * sourceHeight_,
                    // which is total_, so the same divisor serves every pixel.
                    const std::uint64_t weight =
                        static_cast<std::uint64_t>(row.weights[dy]) * column.weights[dx];
                    const std::uint32_t pixel = line[dx];
                    red += weight * ((pixel >> 16) & 0xFF);
                    green += weight * ((pixel >> 8) & 0xFF);
                    blue += weight * (pixel & 0xFF);
                }
            }
            out[at++] = average(red) << 16 | average(green) << 8 | average(blue);
        }
    }
}

}  // namespace title1
