// --stats of a run in the terminal: the live figures with the bytes written per frame added.
#include <gtest/gtest.h>

#include "hosts/terminal/play_in_terminal.h"

namespace title1 {
namespace {

TEST(TerminalStats, AddsBytesPerFrameToTheLiveFigures) {
    TerminalPlay play;
    play.live.emplace();
    play.live->stats.wall = 1'000'000'000;
    play.bytesPerFrame = {0, 10, 5, 0, 100};
    const std::string json = terminalStatsJson(play);
    EXPECT_EQ(json.rfind("{\"pacingError\":", 0), 0u) << json;
    const std::string tail = ",\"bytesPerFrame\":{\"median\":5,\"mean\":23,\"max\":100}}";
    ASSERT_GE(json.size(), tail.size());
    EXPECT_EQ(json.substr(json.size() - tail.size()), tail) << json;
}

TEST(TerminalStats, ARunThatNeverPlayedHasOnlyZeroBytes) {
    EXPECT_EQ(terminalStatsJson(TerminalPlay{}),
              "{\"bytesPerFrame\":{\"median\":0,\"mean\":0,\"max\":0}}");
}

}  // namespace
}  // namespace title1
