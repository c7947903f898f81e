/*
 * Keeps a debt of rows per buffer: drawing one buffer settles its own debt, and the same change is
 * added to what the others owe.
 */
#include "hosts/window/buffer_rows.h"

#include <algorithm>

namespace title1 {

void BufferRows::Band::add(const Band& other) {
    if (whole || other.empty()) return;
    if (other.whole) {
        whole = true;
    } else if (empty()) {
        first = other.first;
        end = other.end;
    } else {
        first = std::min(first, other.first);
        // The gap is covered too: rows 10-20 and 50-60 become 10-60.
        end = std::max(end, other.end);
    }
}

BufferRows::Band BufferRows::draw(std::size_t buffer, const Band& change) {
    Band rows = owed_[buffer];
    rows.add(change);
    owed_[buffer] = Band{};
    for (std::size_t other = 0; other < owed_.size(); ++other) {
        if (other != buffer) owed_[other].add(change);
    }
    return rows;
}

}  // namespace title1
