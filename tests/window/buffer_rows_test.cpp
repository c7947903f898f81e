#include "hosts/window/buffer_rows.h"

#include <gtest/gtest.h>

namespace title1 {
namespace {

using Band = BufferRows::Band;

// Two buffers drawn in turn, as a compositor lets go of them: each gets what changed while the
// other was on screen, besides what changes now.
TEST(BufferRows, EachBufferCatchesUpOnWhatChangedWhileTheOtherShowed) {
    BufferRows rows(2);
    EXPECT_EQ(rows.draw(0, Band{false, 10, 20}), Band{true});  // new: whole
    EXPECT_EQ(rows.draw(1, Band{false, 30, 40}), Band{true});
    EXPECT_EQ(rows.draw(0, Band{false, 50, 60}), (Band{false, 30, 60}));  // missed 30..40
    EXPECT_EQ(rows.draw(1, Band{}), (Band{false, 50, 60}));  // nothing new, 50..60 owed
    EXPECT_EQ(rows.draw(0, Band{}), Band{});                 // nothing owed
    // The same buffer twice running owes nothing of its own.
    EXPECT_EQ(rows.draw(0, Band{false, 5, 6}), (Band{false, 5, 6}));
    EXPECT_EQ(rows.draw(0, Band{false, 7, 8}), (Band{false, 7, 8}));
    EXPECT_EQ(rows.draw(1, Band{}), (Band{false, 5, 8}));
    // A whole change is owed whole.
    rows.draw(0, Band{true});
    EXPECT_EQ(rows.draw(1, Band{false, 1, 2}), Band{true});
}

}  // namespace
}  // namespace title1
