// Where a picture cut short may end: the completion after cut points of pictures that hold each
// kind of piece the encoders write.
#include "hosts/terminal/screen/sequence_cut.h"

#include <gtest/gtest.h>

#include <string>

namespace title1 {
namespace {

TEST(SequenceCut, CompletesThePieceInProgressAndNoMore) {
    struct Case {
        const char* bytes;
        std::size_t written;
        const char* completion;
    };
    // A cell: a position (bytes 0-5), a colour (6-18), the half block (19-21), a space (22).
    const char* cell = "\x1b[3;7H\x1b[38;2;1;2;3m\u2580 ";
    const char* sixel = "\x1b[H\x1bP9;1;0q#0;2;0;0;0#0!5~-";
    const char* ended = "\x1bP9;1;0q#0~\x1b\\ x";  // ESC at 11, the backslash at 12
    for (const Case c : {Case{cell, 0, ""}, Case{cell, 1, "[3;7H"}, Case{cell, 4, "7H"},
                         Case{cell, 6, ""}, Case{cell, 10, ";2;1;2;3m"},
                         Case{cell, 20, "\x96\x80"},  // inside the half block's three bytes
                         Case{cell, 21, "\x80"}, Case{cell, 22, ""}, Case{cell, 23, ""},
                         // A sixel string is ended wherever it is cut.
                         Case{sixel, 4, "P\x1b\\"}, Case{sixel, 12, "\x1b\\"},
                         Case{ended, 11, "\x1b\\"}, Case{ended, 12, "\\"}, Case{ended, 13, ""}}) {
        EXPECT_EQ(completionAfter(c.bytes, c.written), c.completion)
            << "after " << c.written << " of " << c.bytes;
    }
}

}  // namespace
}  // namespace title1
