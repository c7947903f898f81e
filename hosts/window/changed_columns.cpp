#include "hosts/window/changed_columns.h"

#include <algorithm>

#include "platform/timing.h"

namespace title1 {

SourceColumns changedColumns(std::span<const std::uint32_t> now,
                             std::span<const std::uint32_t> before, ShownFrame::Rows rows) {
    SourceColumns columns{screenWidth, 0};
    for (int y = std::max(0, rows.first); y < std::min(rows.end, screenHeight); ++y) {
        const std::uint32_t* a = now.data() + static_cast<std::ptrdiff_t>(y) * screenWidth;
        const std::uint32_t* b = before.data() + static_cast<std::ptrdiff_t>(y) * screenWidth;
        // Only the pixels outside what is already known to have changed are looked at.
        int left = 0;
        while (left < columns.first && a[left] == b[left]) ++left;
        if (left == screenWidth) continue;  // the row is the same
        columns.first = std::min(columns.first, left);
        int right = screenWidth;
        while (right > columns.end && a[right - 1] == b[right - 1]) --right;
        columns.end = std::max(columns.end, right);
    }
    if (columns.empty()) return {};
    return columns;
}

}  // namespace title1
