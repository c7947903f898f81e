// Any bytes as what a terminal sends while it is asked about itself. The scanner's items keep
// to the grammar and to its bounds whatever the bytes; the answers found are the same however
// the bytes are cut into reads (the first byte seeds the cutting), and say only what an answer
// can say.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/chunks.h"
#include "hosts/terminal/detect/answers.h"

namespace {

using namespace title1;
using Kind = InputItem::Kind;

// Aborts instead of using assert, so the checks also hold in builds with NDEBUG, and the fuzzer
// reports the abort as a crash.
void require(bool condition) {
    if (!condition) std::abort();
}

bool within(int value) {
    return value >= 0 && value <= InputScanner::parameterLimit;
}

// Checks an item against the grammar and the bounds, and writes it down for comparing.
void check(const InputItem& item, std::string& record) {
    // The kind comes first, so an escape sequence and a single shift with the same final byte
    // leave different records.
    record += static_cast<char>(item.kind);
    switch (item.kind) {
        case Kind::character:
            // A Unicode scalar value: at most 0x10FFFF and not a surrogate.
            require(item.character <= 0x10FFFF &&
                    (item.character < 0xD800 || item.character > 0xDFFF));
            record.append(reinterpret_cast<const char*>(&item.character), sizeof item.character);
            break;
        case Kind::bareEscape:
            break;
        case Kind::escapeSequence:
            // None of these can end a plain escape sequence: [ O P ] _ ^ X each introduce a longer
            // form, ESC starts afresh, and 0x18 and 0x1A (CAN and SUB) cancel.
            require(std::string_view("[OP]_^X\x1b\x18\x1a").find(static_cast<char>(item.final)) ==
                    std::string_view::npos);
            record += static_cast<char>(item.final);
            break;
        case Kind::singleShift:
            require(item.final >= 0x20 && item.final <= 0x7E);
            record += static_cast<char>(item.final);
            break;
        case Kind::controlSequence:
            require(item.final >= 0x40 && item.final <= 0x7E);
            // Zero stands for no marker; otherwise it is one of the private markers < = > ?.
            require(item.marker == 0 || (item.marker >= '<' && item.marker <= '?'));
            require(item.parameters.size() <= InputScanner::maxParameters);
            require(item.intermediates.size() <= InputScanner::maxIntermediates);
            for (const int value : item.parameters) {
                require(within(value));
                // The semicolon keeps neighbours apart: 1 and 23 give "1;23;", while 12 and 3 give
                // "12;3;".
                record += std::to_string(value) + ';';
            }
            for (const char byte : item.intermediates) require(byte >= 0x20 && byte <= 0x2F);
            record += static_cast<char>(item.marker);
            record += item.intermediates;
            record += static_cast<char>(item.final);
            break;
        case Kind::controlString:
            // The introducers of DCS, OSC, APC, PM and SOS strings, in their two-byte ESC form.
            require(std::string_view("P]_^X").find(static_cast<char>(item.introducer)) !=
                    std::string_view::npos);
            require(item.payload.size() <= InputScanner::maxPayloadBytes);
            record += static_cast<char>(item.introducer);
            record += item.payload;
            break;
    }
}

// Every item of `reads`, written down.
template <typename Reads>
std::string scanAll(Reads&& nextRead) {
    InputScanner scanner;
    std::string record;
    InputItem item;
    // An empty read means the end of input, so nextRead must not return one earlier. Each read is
    // scanned until next() has no more items to give.
    for (auto read = nextRead(); !read.empty(); read = nextRead())
        while (scanner.next(read, item)) check(item, record);
    // One finish() has to settle whatever the last read left open, as the check after it demands.
    if (scanner.finish(item)) check(item, record);
    require(!scanner.inSequence());
    return record;
}

// Compares field by field; a field added to TerminalReplies must be added here too, or a
// difference in it goes unnoticed.
bool sameReplies(const TerminalReplies& a, const TerminalReplies& b) {
    return a.primaryAttributes == b.primaryAttributes &&
           a.secondaryAttributes == b.secondaryAttributes && a.statusReports == b.statusReports &&
           a.cellPixels == b.cellPixels && a.colourRegisters == b.colourRegisters &&
           a.sixelArea == b.sixelArea && a.directColour == b.directColour;
}

// An answer that never came is fine, but one that is present must be in bounds, and sizes and
// register counts must be above zero.
void checkReplies(const TerminalReplies& replies) {
    for (const auto& attributes : {replies.primaryAttributes, replies.secondaryAttributes}) {
        if (!attributes) continue;
        require(attributes->size() <= InputScanner::maxParameters);
        for (const int value : *attributes) require(within(value));
    }
    if (replies.cellPixels)
        require(replies.cellPixels->width > 0 && replies.cellPixels->height > 0);
    if (replies.colourRegisters) require(*replies.colourRegisters > 0);
    if (replies.sixelArea) require(replies.sixelArea->width > 0 && replies.sixelArea->height > 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    fuzzing::Chunks chunks(bytes, size);
    // Taken before the first next(), which shortens what rest() returns; this span keeps the whole
    // input.
    const auto all = chunks.rest();

    bool taken = false;
    const std::string whole = scanAll([&] {
        // Hands over everything as one read, then an empty one to stop scanAll.
        const auto read = taken ? std::span<const std::uint8_t>{} : all;
        taken = true;
        return read;
    });
    // A second cutter with the same seed, so the scanner here and the reply parser below get
    // identical cuts while chunks stays unused until then.
    fuzzing::Chunks cut(bytes, size);
    require(scanAll([&] { return cut.next(); }) == whole);

    ReplyParser wholeParser;
    wholeParser.feed(all);
    ReplyParser cutParser;
    int primaryAnswers = 0;
    for (auto read = chunks.next(); !read.empty(); read = chunks.next()) {
        cutParser.feed(read);
        // Summed over the reads, while the uncut parser is asked just once at the end; the totals
        // match only if each call gives the answers since the one before.
        primaryAnswers += cutParser.takePrimaryAnswers();
    }
    // Checking one parser's replies is enough, as the next line requires the other's to be equal.
    checkReplies(wholeParser.replies());
    require(sameReplies(wholeParser.replies(), cutParser.replies()));
    require(wholeParser.takePrimaryAnswers() == primaryAnswers);
    return 0;
}
