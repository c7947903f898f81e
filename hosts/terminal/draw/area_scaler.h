// Shrinks (or stretches) the 320x200 RGB picture to the terminal's pixel grid. Each output pixel
// is the average of the source pixels it covers, each weighted by the area it covers, in plain
// gamma-encoded RGB as the frame holds it (not linear light: cheaper, and at these sizes the
// difference is a slightly darker edge on thin bright lines). Integer arithmetic throughout, so
// the result is exact and the same on every machine.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace title1 {

class AreaScaler {
  public:
    // From a sourceWidth x sourceHeight picture to outputWidth x outputHeight, all positive.
    AreaScaler(int sourceWidth, int sourceHeight, int outputWidth, int outputHeight);

    int outputWidth() const { return outputWidth_; }
    int outputHeight() const { return outputHeight_; }

    // source: sourceWidth x sourceHeight pixels 0x00RRGGBB, row by row. Returns the output
    // pixels, row by row, in the same form.
    std::vector<std::uint32_t> scale(std::span<const std::uint32_t> source) const;

    // The same into `out`, which holds the output of an earlier source, but only for the output
    // rows that cover a source row flagged in `changedRows` (one flag per source row): a frame
    // in which a few rows moved costs a few rows.
    void rescale(std::span<const std::uint32_t> source, const std::vector<bool>& changedRows,
                 std::vector<std::uint32_t>& out) const;

  private:
    // The source pixels one output pixel covers along one axis, with the length of each that it
    // covers, in units of 1/output-length of a source pixel (they add up to the source length).
    struct Span {
        int first = 0;
        std::vector<std::uint32_t> weights;
    };
    static std::vector<Span> spans(int sourceLength, int outputLength);

    std::uint32_t average(std::uint64_t sum) const {
        return static_cast<std::uint32_t>(((sum + total_ / 2) * reciprocal_) >> reciprocalShift);
    }

    // Division by the total weight as a multiplication: exact for totals up to 2^16 and sums
    // up to 2^25 (the error of the rounded-up reciprocal stays below one part in 2^16 of it).
    static constexpr int reciprocalShift = 41;

    int sourceWidth_;
    int sourceHeight_;
    int outputWidth_;
    int outputHeight_;
    std::vector<Span> columns_;
    std::vector<Span> rows_;
    std::uint64_t total_;       // weight of one output pixel: sourceWidth * sourceHeight
    std::uint64_t reciprocal_;  // 2^reciprocalShift / total_, rounded up
};

}  // namespace title1
