#include "hosts/terminal/tty/key_decoder.h"

#include "hosts/terminal/detect/answers.h"

namespace title1 {
namespace {

constexpr std::uint8_t escByte = 0x1B;
constexpr char32_t carriageReturn = 0x0D;
constexpr char32_t spaceCharacter = 0x20;

LivePress pressOf(std::uint8_t scanCode, WallNs at) {
    return LivePress{KeyPress{scanCode, 0}, at};
}

}  // namespace

void KeyDecoder::feed(std::span<const std::uint8_t> bytes, WallNs at,
                      std::vector<LivePress>& presses) {
    // Bytes that come later than the wait do not continue a sequence, even in the same read.
    expire(at, presses);
    for (const std::uint8_t& byte : bytes) {
        std::span<const std::uint8_t> rest(&byte, 1);
        InputItem item;
        while (scanner_.next(rest, item)) take(item, at, presses);
        // Each ESC starts a sequence (in a string, perhaps its terminator): its wait starts here.
        if (byte == escByte) escapeAt_ = at;
    }
}

void KeyDecoder::expire(WallNs now, std::vector<LivePress>& presses) {
    if (!scanner_.inSequence() || now - escapeAt_ < escWait_) return;
    InputItem item;
    if (scanner_.finish(item)) take(item, now, presses);
}

int KeyDecoder::takeStatusReports() {
    const int reports = statusReports_;
    statusReports_ = 0;
    return reports;
}

void KeyDecoder::take(const InputItem& item, WallNs at, std::vector<LivePress>& presses) {
    switch (item.kind) {
        case InputItem::Kind::character:
            if (item.character == carriageReturn) presses.push_back(pressOf(scan::enter, at));
            if (item.character == spaceCharacter) presses.push_back(pressOf(scan::space, at));
            return;
        case InputItem::Kind::bareEscape:
            presses.push_back(pressOf(scan::esc, escapeAt_));  // pressed when its ESC came
            return;
        case InputItem::Kind::controlSequence:
            // The terminal's status report, an answer to CSI 5 n, which the screen asks after
            // each picture.
            if (isStatusReport(item)) ++statusReports_;
            return;
        case InputItem::Kind::escapeSequence:  // Alt with a key
        case InputItem::Kind::singleShift:     // function and keypad keys
        case InputItem::Kind::controlString:   // the terminal's other answers
            return;
    }
}

}  // namespace title1
