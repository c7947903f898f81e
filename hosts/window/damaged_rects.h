// The parts of the window's image drawn since it was last sent, each sent as a request of its
// own: a few rectangles, so that two narrow changes far apart are not sent as the width between
// them. A rectangle inside one already held adds nothing; one more than there is room for makes
// them all the one rectangle that holds them.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "hosts/window/window_geometry.h"

namespace title1 {

class DamagedRects {
  public:
    static constexpr std::size_t most = 8;

    void add(PixelRect rect);
    std::span<const PixelRect> all() const { return {rects_.data(), count_}; }
    bool empty() const { return count_ == 0; }
    void clear() { count_ = 0; }

  private:
    std::array<PixelRect, most> rects_{};
    std::size_t count_ = 0;
};

}  // namespace title1
