/*
 * Checks that damaged rectangles are kept apart while there is room, that one lying inside another
 * is dropped whichever came first, and that too many become a single bounding rectangle.
 */
#include "hosts/window/damaged_rects.h"

#include <gtest/gtest.h>

#include <vector>

namespace title1 {
namespace {

std::vector<PixelRect> added(const std::vector<PixelRect>& rects) {
    DamagedRects damage;
    for (const PixelRect& r : rects) damage.add(r);
    return {damage.all().begin(), damage.all().end()};
}

TEST(DamagedRects, KeepsApartWhatIsApartAndNothingTwice) {
    const PixelRect window{0, 0, 960, 720};
    const PixelRect left{243, 7, 6, 710};
    const PixelRect right{714, 7, 6, 710};
    EXPECT_EQ(added({left, right}), (std::vector<PixelRect>{left, right}));
    EXPECT_EQ(added({window, left, right}), std::vector<PixelRect>{window});
    EXPECT_EQ(added({left, right, window}), std::vector<PixelRect>{window});
    // A rectangle with no width or no height covers nothing and is not kept.
    EXPECT_EQ(added({left, {0, 0, 0, 5}, {3, 3, 5, 0}}), std::vector<PixelRect>{left});
    EXPECT_EQ(added({}), std::vector<PixelRect>{});
}

TEST(DamagedRects, OneMoreThanThereIsRoomForMakesOneThatHoldsThemAll) {
    std::vector<PixelRect> rects;
    // Counting up to and including the limit gives one rectangle too many; on this diagonal no two
    // of the 5 by 5 squares touch.
    for (std::size_t i = 0; i <= DamagedRects::most; ++i) {
        rects.push_back({static_cast<int>(i) * 20, static_cast<int>(i) * 10, 5, 5});
    }
    const int last = static_cast<int>(DamagedRects::most);
    EXPECT_EQ(added(rects), (std::vector<PixelRect>{{0, 0, last * 20 + 5, last * 10 + 5}}));
    DamagedRects damage;
    damage.add({1, 1, 1, 1});
    damage.clear();
    EXPECT_TRUE(damage.empty());
}

}  // namespace
}  // namespace title1
