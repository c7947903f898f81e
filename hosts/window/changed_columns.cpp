#include "hosts/window/changed_columns.h"

#include <algorithm>

#include "platform/timing.h"

namespace title1 {

ColumnSpans changedColumns(std::span<const std::uint32_t> now,
                           std::span<const std::uint32_t> before, ShownFrame::Rows rows) {
    constexpr auto width = static_cast<std::size_t>(screenWidth);
    // Per column, the bits that differ in any row (so that the loop vectorises).
    std::array<std::uint32_t, width> changed{};
    for (int y = std::max(0, rows.first); y < std::min(rows.end, screenHeight); ++y) {
        const auto row = static_cast<std::size_t>(y) * width;
        for (std::size_t x = 0; x < width; ++x) changed[x] |= now[row + x] ^ before[row + x];
    }
    ColumnSpans result;
    auto& spans = result.spans;
    std::size_t& count = result.count;
    for (std::size_t x = 0; x < width; ++x) {
        if (changed[x] == 0) continue;
        const int column = static_cast<int>(x);
        if (count > 0 && column - spans[count - 1].end < joinedGapColumns) {
            spans[count - 1].end = column + 1;
            continue;
        }
        if (count == ColumnSpans::most) {
            // No room for a span more: of the gaps between the spans and before this column,
            // the narrowest is closed.
            std::size_t closest = count - 1;  // the gap after span `closest`
            int closestGap = column - spans[count - 1].end;
            for (std::size_t i = 0; i + 1 < count; ++i) {
                const int gap = spans[i + 1].first - spans[i].end;
                if (gap < closestGap) {
                    closest = i;
                    closestGap = gap;
                }
            }
            if (closest == count - 1) {
                spans[count - 1].end = column + 1;
                continue;
            }
            spans[closest].end = spans[closest + 1].end;
            std::copy(spans.begin() + static_cast<std::ptrdiff_t>(closest) + 2,
                      spans.begin() + static_cast<std::ptrdiff_t>(count),
                      spans.begin() + static_cast<std::ptrdiff_t>(closest) + 1);
            --count;
        }
        spans[count++] = {column, column + 1};
    }
    return result;
}

}  // namespace title1
