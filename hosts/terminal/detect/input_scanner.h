// Splits what a terminal sends (typed keys and its answers, in one stream) into items by the
// ECMA-48 grammar: plain characters (UTF-8), ESC and one byte (Alt and a key), control sequences
// (CSI: an optional private marker, numeric parameters, intermediates, a final byte), single
// shifts (SS3: ESC O and a byte, as function keys send), and control strings (DCS, OSC, APC, PM,
// SOS) with their payload up to the string terminator (ESC \, or BEL for OSC).
//
// Allocation-free and bounded: the scanner keeps fixed buffers, so that a signal handler can use
// it, and a sequence or string longer than those is consumed to its end and dropped whole. CAN
// or SUB inside a sequence cancels it; an ESC inside one cuts it off and starts the next; any
// other byte that cannot belong to a control sequence ends it, dropped with it. Malformed UTF-8
// becomes U+FFFD. 8-bit C1 controls are not recognised: in UTF-8 they are parts of characters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace title1 {

struct InputItem {
    enum class Kind : std::uint8_t {
        character,        // `character`: a code point, C0 controls and DEL included
        bareEscape,       // an ESC that nothing followed (finish) or that another ESC followed
        escapeSequence,   // ESC and one byte, in `final`
        controlSequence,  // CSI: `marker`, `parameters`, `intermediates`, `final`
        singleShift,      // SS3 and one byte, in `final`
        controlString,    // `introducer` ('P', ']', '_', '^', 'X') and `payload`
    };
    Kind kind = Kind::character;
    char32_t character = 0;
    std::uint8_t final = 0;
    std::uint8_t marker = 0;          // '<', '=', '>' or '?' first among the parameters; 0 if none
    std::span<const int> parameters;  // empty ones as 0; ';' and ':' both separate them
    std::string_view intermediates;   // 20h-2Fh between the parameters and the final byte
    std::uint8_t introducer = 0;
    std::string_view payload;  // the string's bytes, without introducer and terminator
};

class InputScanner {
  public:
    static constexpr std::size_t maxParameters = 32;
    static constexpr std::size_t maxIntermediates = 4;
    static constexpr std::size_t maxSequenceBytes = 256;  // after CSI, up to the final byte
    static constexpr std::size_t maxPayloadBytes = 256;
    static constexpr int parameterLimit = 9'999'999;  // larger numbers are taken as this

    // Reads bytes from the front of `bytes` until an item is complete: true with the item, and
    // the bytes it took removed from `bytes`; false once every byte is taken and none completes.
    // The item's views point into the scanner, valid until the next call.
    bool next(std::span<const std::uint8_t>& bytes, InputItem& item);

    // Ends what is unfinished, as when nothing more has come for a while: a pending ESC becomes
    // a bare ESC, a partial character U+FFFD (true, with the item); an unfinished sequence or
    // string is dropped.
    bool finish(InputItem& item);

    // Inside an escape sequence, control sequence or control string.
    bool inSequence() const { return state_ != State::ground; }

  private:
    enum class State : std::uint8_t {
        ground,
        escape,           // ESC seen
        controlSequence,  // ESC [ seen
        singleShift,      // ESC O seen
        controlString,    // a string's introducer seen
        stringEscape,     // ESC inside a string: the terminator if '\' follows
    };
    enum class Step : std::uint8_t { consumed, item, itemAgain };  // itemAgain: byte not taken

    Step take(std::uint8_t byte, InputItem& item);
    Step takeGround(std::uint8_t byte, InputItem& item);
    Step takeEscape(std::uint8_t byte, InputItem& item);
    Step takeControlSequence(std::uint8_t byte, InputItem& item);
    Step takeString(std::uint8_t byte, InputItem& item);
    void startControlSequence();
    void startString(std::uint8_t introducer);
    Step brokenCharacter(InputItem& item);

    State state_ = State::ground;
    // A UTF-8 character under way: its bits so far, the bytes still owed, the smallest code
    // point its length may encode.
    char32_t partial_ = 0;
    std::uint8_t owed_ = 0;
    char32_t smallest_ = 0;
    // The control sequence or string under way.
    bool dropped_ = false;  // too long or malformed: consumed to its end, no item
    std::size_t length_ = 0;
    std::uint8_t marker_ = 0;
    std::array<int, maxParameters> parameters_{};
    std::size_t parameterCount_ = 0;
    std::array<char, maxIntermediates> intermediates_{};
    std::size_t intermediateCount_ = 0;
    std::uint8_t introducer_ = 0;
    std::array<char, maxPayloadBytes> payload_{};
};

}  // namespace title1
