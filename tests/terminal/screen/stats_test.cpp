// --stats of a run in the terminal: the live figures with the terminal's own added.
#include <gtest/gtest.h>

#include "hosts/terminal/screen/terminal_play.h"

namespace title1 {
namespace {

// Compares the JSON that terminalStatsJson builds from a filled TerminalPlay, and from an empty
// one, with figures worked out by hand.
TEST(TerminalStats, AddsTheTerminalsFiguresToTheLiveOnes) {
    TerminalPlay play;
    play.live.emplace();
    play.live->stats.wall = 2'000'000'000;
    // Sorted, these are 0, 0, 5, 10, 100: the middle one is 5, and 115 / 5 gives the mean of 23.
    play.bytesPerFrame = {0, 10, 5, 0, 100};
    play.bytesWritten = 3000;
    play.picturesDropped = 7;
    play.colours = "256";
    play.graphics = "sixel";
    const std::string json = terminalStatsJson(play);
    EXPECT_EQ(json.rfind("{\"pacingError\":", 0), 0u) << json;
    // 3000 bytes over 2 s of wall time make 1500 bytes per second.
    const std::string tail =
        ",\"bytesPerFrame\":{\"median\":5,\"mean\":23,\"max\":100},\"bytesWritten\":3000,"
        "\"bytesPerSecond\":1500,\"picturesDropped\":7,\"colours\":\"256\",\"graphics\":\"sixel\"}";
    ASSERT_GE(json.size(), tail.size());
    EXPECT_EQ(json.substr(json.size() - tail.size()), tail) << json;
}

TEST(TerminalStats, ARunThatNeverPlayedHasOnlyZeroBytes) {
    // Without a live run no live figures come first, and unset colours and graphics leave out
    // their keys.
    EXPECT_EQ(terminalStatsJson(TerminalPlay{}),
              "{\"bytesPerFrame\":{\"median\":0,\"mean\":0,\"max\":0},\"bytesWritten\":0,"
              "\"bytesPerSecond\":0,\"picturesDropped\":0}");
}

}  // namespace
}  // namespace title1
