/*
 * Splits the terminal's byte stream into characters, escape and control sequences, control strings
 * and lone Esc keys. It is a state machine fed one byte at a time: next() passes each byte to
 * take(), which dispatches on state_. State and partial contents survive between calls, so an item
 * may be spread over several reads. Sequences that grow too long are still read to their end but
 * yield no item. Parameters, intermediates and payloads are views into the scanner's own buffers,
 * valid only until further bytes are scanned.
 */
#include "hosts/terminal/detect/input_scanner.h"

namespace title1 {
namespace {

constexpr std::uint8_t escByte = 0x1B;
constexpr std::uint8_t bellByte = 0x07;
constexpr std::uint8_t cancelByte = 0x18;      // CAN
constexpr std::uint8_t substituteByte = 0x1A;  // SUB
constexpr char32_t replacementCharacter = 0xFFFD;

bool cancels(std::uint8_t byte) {
    return byte == cancelByte || byte == substituteByte;
}

// Starting from a fresh item keeps fields of the previous one from lingering in the caller's
// reused object.
InputItem characterItem(char32_t code) {
    InputItem item;
    item.kind = InputItem::Kind::character;
    item.character = code;
    return item;
}

InputItem byteItem(InputItem::Kind kind, std::uint8_t final) {
    InputItem item;
    item.kind = kind;
    item.final = final;
    return item;
}

}  // namespace

// Returns after one item with `bytes` moved past what was used, so the caller loops. False means
// the bytes ran out, perhaps in the middle of an item.
bool InputScanner::next(std::span<const std::uint8_t>& bytes, InputItem& item) {
    while (!bytes.empty()) {
        const Step step = take(bytes.front(), item);
        // On itemAgain the byte stays for another look. This cannot loop forever, because
        // brokenCharacter has cleared owed_ and the byte then takes another branch.
        if (step != Step::itemAgain) bytes = bytes.subspan(1);
        if (step != Step::consumed) return true;
    }
    return false;
}

// For when no more bytes are expected: an incomplete character becomes U+FFFD and a waiting ESC
// becomes the Esc key, while any other unfinished sequence is discarded.
bool InputScanner::finish(InputItem& item) {
    if (state_ == State::ground) {
        if (owed_ == 0) return false;
        owed_ = 0;
        item = characterItem(replacementCharacter);
        return true;
    }
    // Must be read before state_ is reset.
    const bool escapePending = state_ == State::escape;
    state_ = State::ground;
    if (!escapePending) return false;
    item = byteItem(InputItem::Kind::bareEscape, 0);
    return true;
}

InputScanner::Step InputScanner::take(std::uint8_t byte, InputItem& item) {
    switch (state_) {
        case State::ground:
            return takeGround(byte, item);
        case State::escape:
            return takeEscape(byte, item);
        case State::controlSequence:
            return takeControlSequence(byte, item);
        case State::singleShift:
            if (byte == escByte) {
                state_ = State::escape;
                return Step::consumed;
            }
            state_ = State::ground;
            if (byte < 0x20 || byte > 0x7E) return Step::consumed;  // CAN, SUB, no key's byte
            item = byteItem(InputItem::Kind::singleShift, byte);
            return Step::item;
        case State::controlString:
        case State::stringEscape:
            return takeString(byte, item);
    }
    return Step::consumed;
}

InputScanner::Step InputScanner::brokenCharacter(InputItem& item) {
    owed_ = 0;
    item = characterItem(replacementCharacter);
    return Step::itemAgain;  // the byte that broke the character is looked at again
}

InputScanner::Step InputScanner::takeGround(std::uint8_t byte, InputItem& item) {
    if (owed_ > 0) {
        // E2 82 41 therefore gives U+FFFD and then 'A', rather than swallowing the letter.
        if (byte < 0x80 || byte > 0xBF) return brokenCharacter(item);
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        partial_ = partial_ << 6 | (byte & 0x3F);
        if (--owed_ > 0) return Step::consumed;
        // Overlong forms, surrogates and code points past Unicode's last are malformed too.
        const bool wellFormed = partial_ >= smallest_ && (partial_ < 0xD800 || partial_ > 0xDFFF) &&
                                partial_ <= 0x10FFFF;
        item = characterItem(wellFormed ? partial_ : replacementCharacter);
        return Step::item;
    }
    if (byte == escByte) {
        state_ = State::escape;
        return Step::consumed;
    }
    // Control bytes other than ESC, such as Enter or Tab, come out as characters too.
    if (byte < 0x80) {
        item = characterItem(byte);
        return Step::item;
    }
    // The lead byte sets how many bytes are owed and the smallest code point that needs this
    // length. E0 82 AC decodes to 0xAC, below 0x800, and so is refused as overlong. C0 and C1
    // could only begin overlong forms, so they fall to the last branch.
    if (byte >= 0xC2 && byte <= 0xDF) {
        partial_ = byte & 0x1F;
        owed_ = 1;
        smallest_ = 0x80;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        partial_ = byte & 0x0F;
        owed_ = 2;
        smallest_ = 0x800;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        partial_ = byte & 0x07;
        owed_ = 3;
        smallest_ = 0x10000;
    } else {
        item = characterItem(replacementCharacter);  // a continuation, or no UTF-8 byte at all
        return Step::item;
    }
    return Step::consumed;
}

InputScanner::Step InputScanner::takeEscape(std::uint8_t byte, InputItem& item) {
    switch (byte) {
        case '[':
            startControlSequence();
            return Step::consumed;
        case 'O':
            state_ = State::singleShift;
            return Step::consumed;
        case 'P':  // DCS
        case ']':  // OSC
        case '_':  // APC
        case '^':  // PM
        case 'X':  // SOS
            startString(byte);
            return Step::consumed;
        case escByte:
            // The first ESC was the Esc key (a held Esc repeats faster than any wait); the
            // second starts over.
            item = byteItem(InputItem::Kind::bareEscape, 0);
            // state_ stays at escape for that second ESC, so ESC ESC [ A gives a bare escape
            // followed by the sequence CSI A.
            return Step::item;
        case cancelByte:
        case substituteByte:
            state_ = State::ground;
            return Step::consumed;
        default:
            state_ = State::ground;
            item = byteItem(InputItem::Kind::escapeSequence, byte);
            return Step::item;
    }
}

// Only the counts are reset; old array contents do no harm because the views given out cover just
// the counted part.
void InputScanner::startControlSequence() {
    state_ = State::controlSequence;
    dropped_ = false;
    length_ = 0;
    marker_ = 0;
    parameterCount_ = 0;
    intermediateCount_ = 0;
}

void InputScanner::startString(std::uint8_t introducer) {
    state_ = State::controlString;
    dropped_ = false;
    // length_ is shared: here it counts payload bytes, in a control sequence the bytes before the
    // final one.
    length_ = 0;
    introducer_ = introducer;
}

InputScanner::Step InputScanner::takeControlSequence(std::uint8_t byte, InputItem& item) {
    if (byte == escByte) {
        state_ = State::escape;
        return Step::consumed;
    }
    if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::ground;
        // A dropped sequence is still read up to its final byte, so that its tail does not show up
        // as typed characters.
        if (dropped_) return Step::consumed;
        item = byteItem(InputItem::Kind::controlSequence, byte);
        item.marker = marker_;
        item.parameters = std::span<const int>(parameters_.data(), parameterCount_);
        item.intermediates = std::string_view(intermediates_.data(), intermediateCount_);
        return Step::item;
    }
    if (byte < 0x20 || byte > 0x7E) {
        state_ = State::ground;  // CAN, SUB, or a byte no sequence holds: dropped with it
        return Step::consumed;
    }
    // This byte is already counted, so length_ is 1 at the first one, which the marker test below
    // relies on.
    if (++length_ > maxSequenceBytes) dropped_ = true;
    if (byte <= 0x2F) {
        if (intermediateCount_ == maxIntermediates) {
            dropped_ = true;
        } else {
            intermediates_[intermediateCount_++] = static_cast<char>(byte);
        }
        return Step::consumed;
    }
    // A parameter byte, 30h-3Fh: digits, separators, and the private markers '<' to '?', which
    // only come first. None may follow an intermediate.
    if (intermediateCount_ > 0 || (byte >= 0x3C && length_ > 1)) {
        dropped_ = true;
        return Step::consumed;
    }
    if (byte >= 0x3C) {
        marker_ = byte;
        return Step::consumed;
    }
    // The first parameter exists only once a digit or separator arrives: CSI c has none, while CSI
    // ; 5 H has 0 and 5.
    if (parameterCount_ == 0) {
        parameters_[0] = 0;
        parameterCount_ = 1;
    }
    if (byte <= '9') {
        const int digit = byte - '0';
        int& value = parameters_[parameterCount_ - 1];
        // The limit is tested before multiplying, so the int cannot overflow; a value that reaches
        // parameterLimit stays there.
        value = value > (parameterLimit - digit) / 10 ? parameterLimit : value * 10 + digit;
    } else if (parameterCount_ == maxParameters) {
        dropped_ = true;  // ';' or ':' once too often
    } else {
        // A colon separates just like a semicolon, and a parameter left empty reads as 0.
        parameters_[parameterCount_++] = 0;
    }
    return Step::consumed;
}

InputScanner::Step InputScanner::takeString(std::uint8_t byte, InputItem& item) {
    const auto complete = [&] {
        state_ = State::ground;
        if (dropped_) return Step::consumed;
        item = byteItem(InputItem::Kind::controlString, 0);
        item.introducer = introducer_;
        item.payload = std::string_view(payload_.data(), length_);
        return Step::item;
    };
    if (state_ == State::stringEscape) {
        if (byte == '\\') return complete();
        // The ESC cut the string off, which is dropped, and begins whatever follows.
        state_ = State::escape;
        // The same byte is handled at once in its new state. state_ has to be set first, because
        // takeEscape leaves it alone when the byte is another ESC.
        return takeEscape(byte, item);
    }
    if (byte == escByte) {
        state_ = State::stringEscape;
        return Step::consumed;
    }
    if (cancels(byte)) {
        state_ = State::ground;
        return Step::consumed;
    }
    // BEL ends only an OSC string; in the other kinds it is kept as payload.
    if (byte == bellByte && introducer_ == ']') return complete();
    if (length_ == maxPayloadBytes) {
        // The string is still read to its terminator, where complete() discards it, and length_
        // never passes the buffer's end.
        dropped_ = true;
    } else {
        payload_[length_++] = static_cast<char>(byte);
    }
    return Step::consumed;
}

}  // namespace title1
