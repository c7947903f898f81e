#include "hosts/terminal/detect/answers.h"

#include <string_view>
#include <vector>

namespace title1 {
namespace {

using Kind = InputItem::Kind;

// A control sequence without intermediates, ending in `final`, with `marker` (0: none).
bool isSequence(const InputItem& item, std::uint8_t final, std::uint8_t marker) {
    return item.kind == Kind::controlSequence && item.final == final && item.marker == marker &&
           item.intermediates.empty();
}

std::vector<int> valuesOf(const InputItem& item) {
    return {item.parameters.begin(), item.parameters.end()};
}

// DECRQSS: "1$r" and the settings; the colour set before the question comes back in the colon
// form or the semicolon one.
bool reportsDirectColour(std::string_view payload) {
    return payload.substr(0, 3) == "1$r" &&
           (payload.find("38:2::1:2:3") != std::string_view::npos ||
            payload.find("38:2:1:2:3") != std::string_view::npos ||
            payload.find("38;2;1;2;3") != std::string_view::npos);
}

}  // namespace

bool isStatusReport(const InputItem& item) {
    const auto& values = item.parameters;
    return isSequence(item, 'n', 0) && values.size() == 1 && (values[0] == 0 || values[0] == 3);
}

bool isCursorPositionReport(const InputItem& item) {
    return isSequence(item, 'R', 0) && !item.parameters.empty();
}

Answer noteAnswer(const InputItem& item, TerminalReplies& replies) {
    const auto& values = item.parameters;
    if (isSequence(item, 'c', '?')) {
        replies.primaryAttributes = valuesOf(item);
        return Answer::primaryAttributes;
    }
    if (isSequence(item, 'c', '>')) {
        replies.secondaryAttributes = valuesOf(item);
        return Answer::secondaryAttributes;
    }
    if (isStatusReport(item)) {
        replies.statusReports = true;
        return Answer::statusReport;
    }
    if (isSequence(item, 't', 0) && values.size() == 3 && values[0] == 6 && values[1] > 0 &&
        values[2] > 0) {
        replies.cellPixels = CellShape{values[2], values[1]};
        return Answer::cellPixels;
    }
    if (isSequence(item, 'S', '?') && values.size() == 3 && values[0] == 1 && values[1] == 0 &&
        values[2] > 0) {
        replies.colourRegisters = values[2];
        return Answer::colourRegisters;
    }
    if (isSequence(item, 'S', '?') && values.size() == 4 && values[0] == 2 && values[1] == 0 &&
        values[2] > 0 && values[3] > 0) {
        replies.sixelArea = PixelArea{values[2], values[3]};
        return Answer::sixelArea;
    }
    if (item.kind == Kind::controlString && item.introducer == 'P' &&
        reportsDirectColour(item.payload)) {
        replies.directColour = true;
        return Answer::directColour;
    }
    return Answer::none;
}

void ReplyParser::feed(std::span<const std::uint8_t> bytes) {
    InputItem item;
    while (scanner_.next(bytes, item))
        if (noteAnswer(item, replies_) == Answer::primaryAttributes) ++primaryAnswers_;
}

int ReplyParser::takePrimaryAnswers() {
    const int answers = primaryAnswers_;
    primaryAnswers_ = 0;
    return answers;
}

}  // namespace title1
