#include "hosts/terminal/tty/probe.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>

#include "hosts/terminal/detect/answers.h"

namespace title1 {
namespace {

constexpr std::string_view secondaryAttributesQuery = "\x1b[>c";
constexpr std::string_view statusReportQuery = "\x1b[5n";
// The cell's size in pixels, and the window's text area in pixels for a terminal that gives
// only that.
constexpr std::string_view cellSizeQuery = "\x1b[16t\x1b[14t";
constexpr std::string_view primaryAttributesQuery = "\x1b[c";
// The number of sixel colour registers, and the largest sixel image.
constexpr std::string_view sixelQueries = "\x1b[?1;1;0S\x1b[?2;1;0S";
// A one-pixel image for the kitty graphics protocol to check, not to keep or show (a=q).
constexpr std::string_view graphicsProtocolQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
// Set a 24-bit colour, ask what the colour is, and put the colours back.
constexpr std::string_view directColourQuery = "\x1b[38;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m";

// Writes the queries with the primary attributes query last, then reads until it is answered or
// the time is up.
void askRound(TerminalTakeover& terminal, std::string queries, ReplyParser& parser,
              WallNs timeout) {
    parser.takePrimaryAnswers();
    queries += primaryAttributesQuery;
    const int inputFd = terminal.inputFd();
    if (!terminal.writeWithin(queries, static_cast<int>(timeout / 1'000'000))) return;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::nanoseconds(timeout);
    while (parser.takePrimaryAnswers() == 0) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return;
        pollfd in{inputFd, POLLIN, 0};
        const int ready = poll(&in, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) return;  // a signal: the caller looks at it
        if (ready <= 0) continue;
        std::uint8_t buffer[512];
        const ssize_t count = read(inputFd, buffer, sizeof buffer);
        if (count > 0) parser.feed(std::span(buffer, static_cast<std::size_t>(count)));
        if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN)) return;
    }
}

}  // namespace

TerminalReplies probeTerminal(TerminalTakeover& terminal, bool askCellSize,
                              const TerminalEnvironment& environment, const TerminfoEntry* entry,
                              WallNs timeout) {
    ReplyParser parser;
    std::string first(secondaryAttributesQuery);
    first += statusReportQuery;
    if (askCellSize) first += cellSizeQuery;
    askRound(terminal, first, parser, timeout);
    if (!parser.replies().primaryAttributes) return parser.replies();

    std::string second;
    if (worthAskingForGraphicsProtocol(environment, parser.replies()))
        second += graphicsProtocolQuery;
    if (graphicsFor(environment, parser.replies(), true) == Graphics::sixel) second += sixelQueries;
    if (worthAskingForDirectColour(environment, entry, parser.replies()))
        second += directColourQuery;
    if (!second.empty()) askRound(terminal, second, parser, timeout);
    return parser.replies();
}

}  // namespace title1
