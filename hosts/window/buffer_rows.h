// Which rows each of a surface's buffers must have drawn before it is shown again. With more
// than one buffer, the one drawn next last showed an older picture: it needs the rows that
// changed now, and every row that changed while the others were on screen.
#pragma once

#include <cstddef>
#include <vector>

namespace title1 {

class BufferRows {
  public:
    // Rows [first, end), or all of them.
    struct Band {
        bool whole = false;
        int first = 0;
        int end = 0;
        bool empty() const { return !whole && end <= first; }
        void add(const Band& other);
        friend bool operator==(const Band&, const Band&) = default;
    };

    // `buffers` new buffers, each to be drawn whole.
    explicit BufferRows(std::size_t buffers) : owed_(buffers, Band{true}) {}

    // Buffer `buffer` is drawn to show a picture that differs from the one last shown in
    // `change`: returns the rows to draw in it. The other buffers owe `change` from now.
    Band draw(std::size_t buffer, const Band& change);

  private:
    std::vector<Band> owed_;  // per buffer, what changed since it was last drawn
};

}  // namespace title1
