// "Sharp bilinear" scaling on the CPU, for renderers without a graphics processor: the same
// picture the accelerated path makes (a whole-factor nearest-neighbour pre-scale, then linear
// filtering down to the final size), computed in one pass straight into the output. Each source
// pixel becomes a crisp block; only where a block edge falls inside an output pixel are the two
// neighbours blended, so rows and columns come out even.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "hosts/window/window_geometry.h"

namespace title1 {

class SharpScaler {
  public:
    // Scales the 320x200 picture to `size` output pixels.
    explicit SharpScaler(PixelSize size);
    PixelSize size() const { return size_; }

    // Writes the scaled picture of `rgb` (320x200, 0x00RRGGBB) into `out`, rows `pitchPixels`
    // apart.
    void scale(std::span<const std::uint32_t> rgb, std::uint32_t* out, int pitchPixels) {
        scaleRows(rgb, out, pitchPixels, {0, size_.height});
    }

    // Output rows or columns [first, end).
    struct Span {
        int first = 0;
        int end = 0;
    };
    using Rows = Span;
    using Columns = Span;
    // The same for the output rows `rows` only; `out` is still the picture's top-left pixel.
    void scaleRows(std::span<const std::uint32_t> rgb, std::uint32_t* out, int pitchPixels,
                   Rows rows) {
        scaleArea(rgb, out, pitchPixels, rows, {0, size_.width});
    }
    // The same for the output pixels in `rows` and `columns` only.
    void scaleArea(std::span<const std::uint32_t> rgb, std::uint32_t* out, int pitchPixels,
                   Rows rows, Columns columns);

    // Row by row, for a caller that converts each row as it comes instead of keeping the
    // picture: after beginRows(), the output pixels of row `y` in `columns` (within the
    // picture), either in the scaler's own memory or, where two source rows blend, written to
    // `blended` (room for the columns). Valid until the next call; `rgb` the same throughout.
    void beginRows() { ++pass_; }
    const std::uint32_t* row(std::span<const std::uint32_t> rgb, int y, Columns columns,
                             std::uint32_t* blended);
    // The output rows that show any of the source rows [firstSource, endSource).
    Rows rowsShowing(int firstSource, int endSource) const {
        return showing(rows_, firstSource, endSource);
    }
    // The output columns that show any of the source columns [firstSource, endSource).
    Columns columnsShowing(int firstSource, int endSource) const {
        return showing(columns_, firstSource, endSource);
    }

  private:
    // One output column or row: the two source columns or rows it lies between, and the
    // weight of the second out of 256.
    struct Tap {
        int first = 0;
        int second = 0;
        std::uint32_t weight = 0;
    };
    static std::vector<Tap> taps(int outputSide, int sourceSide);
    static Span showing(const std::vector<Tap>& taps, int firstSource, int endSource);

    PixelSize size_;
    std::vector<Tap> columns_;
    std::vector<Tap> rows_;
    void scaleAcross(std::span<const std::uint32_t> rgb, int sourceRow, Columns columns);

    std::vector<std::uint32_t> scaledRows_;  // each source row scaled across, size_.width wide
    std::vector<std::uint64_t> scaledPass_;  // per source row: the pass that last scaled it
                                             // (the pass's columns only)
    std::uint64_t pass_ = 0;
};

// The mix of two 0x00RRGGBB colours, `weight` out of 256 of the second.
constexpr std::uint32_t blendRgb(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
    const std::uint32_t keep = 256 - weight;
    const std::uint32_t redBlue = ((a & 0xFF00FF) * keep + (b & 0xFF00FF) * weight) >> 8;
    const std::uint32_t green = ((a & 0x00FF00) * keep + (b & 0x00FF00) * weight) >> 8;
    return (redBlue & 0xFF00FF) | (green & 0x00FF00);
}

}  // namespace title1
