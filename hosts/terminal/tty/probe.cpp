#include "hosts/terminal/tty/probe.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string_view>

#include "hosts/terminal/detect/answers.h"

namespace title1 {
namespace {

constexpr std::uint8_t escByte = 0x1B;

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

// "1;2;3" as numbers, an empty parameter as 0.
std::vector<int> parameters(std::string_view text) {
    std::vector<int> values{0};
    for (char c : text) {
        if (c == ';') {
            values.push_back(0);
        } else if (c >= '0' && c <= '9' && values.back() < 1'000'000) {
            values.back() = values.back() * 10 + (c - '0');
        }
    }
    return values;
}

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

void ReplyParser::feed(std::span<const std::uint8_t> bytes) {
    for (std::uint8_t byte : bytes) {
        switch (state_) {
            case State::ground:
                if (byte == escByte) state_ = State::escape;
                break;  // anything else was typed: dropped
            case State::escape:
                sequence_.clear();
                if (byte == '[') {
                    state_ = State::controlSequence;
                } else if (byte == 'P' || byte == ']' || byte == '_' || byte == '^' ||
                           byte == 'X') {
                    state_ = State::string;
                    introducer_ = static_cast<char>(byte);
                } else {
                    state_ = byte == escByte ? State::escape : State::ground;
                }
                break;
            case State::controlSequence:
                if (byte >= 0x40 && byte <= 0x7E) {
                    finishControlSequence(byte);
                    state_ = State::ground;
                } else if (byte >= 0x20 && byte <= 0x3F) {
                    if (sequence_.size() < 256) sequence_ += static_cast<char>(byte);
                } else {
                    state_ = byte == escByte ? State::escape : State::ground;
                }
                break;
            case State::string:
                if (byte == escByte) {
                    state_ = State::stringEscape;
                } else if (byte == 0x07) {
                    finishString();
                    state_ = State::ground;
                } else if (sequence_.size() < 256) {
                    sequence_ += static_cast<char>(byte);
                }
                break;
            case State::stringEscape:
                finishString();  // ESC \ ends it; ESC anything else cuts it off
                state_ = byte == '\\' ? State::ground : State::escape;
                if (state_ == State::escape) feed(std::span(&byte, 1));
                break;
        }
    }
}

void ReplyParser::finishControlSequence(std::uint8_t final) {
    const std::string_view text = sequence_;
    const char marker = text.empty() ? '\0' : text.front();
    if (final == 'c' && marker == '?') {
        replies_.primaryAttributes = parameters(text.substr(1));
        ++primaryAnswers_;
    } else if (final == 'c' && marker == '>') {
        replies_.secondaryAttributes = parameters(text.substr(1));
    } else if (final == 'n' && (text == "0" || text == "3")) {
        replies_.statusReports = true;
    } else if (final == 't') {
        const std::vector<int> values = parameters(text);
        if (values.size() == 3 && values[0] == 6 && values[1] > 0 && values[2] > 0)
            replies_.cellPixels = CellShape{values[2], values[1]};
        if (const auto window = windowPixelsAnswer(values)) replies_.windowPixels = window;
    } else if (final == 'S' && marker == '?') {
        const std::vector<int> values = parameters(text.substr(1));
        if (values.size() == 3 && values[0] == 1 && values[1] == 0 && values[2] > 0)
            replies_.colourRegisters = values[2];
        if (values.size() == 4 && values[0] == 2 && values[1] == 0 && values[2] > 0 &&
            values[3] > 0)
            replies_.sixelArea = PixelArea{values[2], values[3]};
    }
}

void ReplyParser::finishString() {
    const std::string_view text = sequence_;
    if (introducer_ == '_') {
        replies_.graphicsProtocol = replies_.graphicsProtocol || graphicsQueryAnswered(text);
    } else if (introducer_ == 'P') {
        const ReportedColour colour = reportedColour(text);
        replies_.directColour = replies_.directColour || colour == ReportedColour::direct;
        replies_.paletteColour = replies_.paletteColour || colour == ReportedColour::palette256;
    }
}

int ReplyParser::takePrimaryAnswers() {
    const int answers = primaryAnswers_;
    primaryAnswers_ = 0;
    return answers;
}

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
