/*
 * Recognises the terminal's answers among the items the scanner finds and stores their values in a
 * TerminalReplies. ReplyParser::feed runs raw bytes through its scanner and hands each finished
 * item to noteAnswer, which checks the item's form first and its values second. An item that fits
 * no answer leaves the replies as they were. What an item shows of its parameters and payload lies
 * in the scanner's buffers, so anything kept must be copied before the next item is scanned.
 */
#include "hosts/terminal/detect/answers.h"

#include <string_view>
#include <vector>

namespace title1 {
namespace {

using Kind = InputItem::Kind;

// A control sequence without intermediates, ending in `final`, with `marker` (0: none).
bool isSequence(const InputItem& item, std::uint8_t final, std::uint8_t marker) {
    // The marker has to match exactly, which keeps CSI ? 1 c and CSI > 1 c apart; asking for 0
    // refuses a sequence with any marker.
    return item.kind == Kind::controlSequence && item.final == final && item.marker == marker &&
           item.intermediates.empty();
}

// Copies the values, since the item's span points into the scanner's array, which the next control
// sequence overwrites.
std::vector<int> valuesOf(const InputItem& item) {
    return {item.parameters.begin(), item.parameters.end()};
}

bool isControlString(const InputItem& item, std::uint8_t introducer) {
    return item.kind == Kind::controlString && item.introducer == introducer;
}

}  // namespace

bool isStatusReport(const InputItem& item) {
    const auto& values = item.parameters;
    return isSequence(item, 'n', 0) && values.size() == 1 && (values[0] == 0 || values[0] == 3);
}

bool isCursorPositionReport(const InputItem& item) {
    // A bare CSI R carries no position and is not taken for a report.
    return isSequence(item, 'R', 0) && !item.parameters.empty();
}

// A repeated answer overwrites the earlier values, while the flags are only ever set here, not
// cleared.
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
    // Height comes before width in this answer: CSI 6 ; 18 ; 9 t becomes a cell 9 wide and 18
    // high.
    if (isSequence(item, 't', 0) && values.size() == 3 && values[0] == 6 && values[1] > 0 &&
        values[2] > 0) {
        replies.cellPixels = CellShape{values[2], values[1]};
        return Answer::cellPixels;
    }
    // A size report that does not fit falls through the remaining tests and ends as Answer::none.
    if (isSequence(item, 't', 0)) {
        const std::vector<int> parameters = valuesOf(item);
        if (const auto window = windowPixelsAnswer(parameters)) {
            replies.windowPixels = window;
            return Answer::windowPixels;
        }
    }
    // The second value is the status; anything but 0, or a count of zero, leaves the field empty.
    if (isSequence(item, 'S', '?') && values.size() == 3 && values[0] == 1 && values[1] == 0 &&
        values[2] > 0) {
        replies.colourRegisters = values[2];
        return Answer::colourRegisters;
    }
    // Unlike the sizes ending in t, this one gives width first, so the values are not swapped.
    if (isSequence(item, 'S', '?') && values.size() == 4 && values[0] == 2 && values[1] == 0 &&
        values[2] > 0 && values[3] > 0) {
        replies.sixelArea = PixelArea{values[2], values[3]};
        return Answer::sixelArea;
    }
    if (isControlString(item, 'P')) {
        switch (reportedColour(item.payload)) {
            case ReportedColour::direct:
                replies.directColour = true;
                return Answer::directColour;
            case ReportedColour::palette256:
                replies.paletteColour = true;
                return Answer::paletteColour;
            case ReportedColour::none:
                break;
        }
    }
    if (isControlString(item, '_') && graphicsQueryAnswered(item.payload)) {
        replies.graphicsProtocol = true;
        return Answer::graphicsProtocol;
    }
    return Answer::none;
}

void ReplyParser::feed(std::span<const std::uint8_t> bytes) {
    InputItem item;
    // An answer cut off by the end of a read stays in scanner_ and is completed by the next feed.
    while (scanner_.next(bytes, item))
        if (noteAnswer(item, replies_) == Answer::primaryAttributes) ++primaryAnswers_;
}

int ReplyParser::takePrimaryAnswers() {
    const int answers = primaryAnswers_;
    primaryAnswers_ = 0;
    return answers;
}

std::optional<PixelArea> windowPixelsAnswer(std::span<const int> parameters) {
    if (parameters.size() != 3 || parameters[0] != 4 || parameters[1] <= 0 || parameters[2] <= 0)
        return std::nullopt;
    return PixelArea{parameters[2], parameters[1]};
}

std::optional<CellShape> cellFromWindow(PixelArea window, TerminalSize size) {
    if (size.columns <= 0 || size.rows <= 0 || window.width <= 0 || window.height <= 0)
        return std::nullopt;
    // Division drops the remainder: a window of 808 x 560 with 80 columns and 24 rows gives 10 x
    // 23, which passes since 23 lies between 10 and 40.
    const CellShape cell{window.width / size.columns, window.height / size.rows};
    if (cell.width < 2 || cell.height < 2 || cell.height < cell.width ||
        cell.height > 4 * cell.width)
        return std::nullopt;
    return cell;
}

bool graphicsQueryAnswered(std::string_view text) {
    // "Gi=31;OK"; an error says "Gi=31;ENOTSUPPORTED:..." and the like. Keys may come in any
    // order, so the id is looked for among them.
    if (text.substr(0, 1) != "G") return false;
    const std::size_t semicolon = text.find(';');
    if (semicolon == std::string_view::npos || text.substr(semicolon + 1) != "OK") return false;
    std::string_view keys = text.substr(1, semicolon - 1);
    while (!keys.empty()) {
        const std::size_t comma = keys.find(',');
        // The whole key is compared, so "i=310" does not match; without a comma, substr takes all
        // that is left.
        if (keys.substr(0, comma) == "i=31") return true;
        if (comma == std::string_view::npos) break;
        keys.remove_prefix(comma + 1);
    }
    return false;
}

ReportedColour reportedColour(std::string_view text) {
    // The leading 1 marks a valid request; a reply starting "0$r" says nothing about colours.
    if (text.substr(0, 3) != "1$r") return ReportedColour::none;
    const auto has = [&](std::string_view part) {
        return text.find(part) != std::string_view::npos;
    };
    // The colon form (with or without the colour space's empty field) or the semicolon one.
    if (has("38:2::1:2:3") || has("38:2:1:2:3") || has("38;2;1;2;3")) return ReportedColour::direct;
    // A terminal that keeps palette colours only gives the nearest index back.
    if (has("38:5:") || has("38;5;")) return ReportedColour::palette256;
    return ReportedColour::none;
}

}  // namespace title1
