/*
 * Replays the bytes already sent through a small state machine to learn what they leave
 * unfinished, then collects what ends it. The scan starts at the first byte, since a byte's
 * meaning depends on those before it. The scanner then also takes each byte copied from the unsent
 * part, until it is back at plain text.
 */
#include "hosts/terminal/screen/sequence_cut.h"

namespace title1 {
namespace {

constexpr unsigned char escByte = 0x1B;
constexpr std::string_view stringTerminator = "\x1b\\";

enum class State { text, escape, controlSequence, string, stringEscape, character };

struct Scanner {
    State state = State::text;
    int continuationBytes = 0;  // still to come in a UTF-8 character

    void take(unsigned char byte) {
        switch (state) {
            case State::text:
                if (byte == escByte) {
                    state = State::escape;
                } else if (byte >= 0xC0) {
                    // The lead byte tells how many bytes follow: 0xE2 starts a three-byte
                    // character, so 2 are still to come.
                    continuationBytes = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
                    state = State::character;
                }
                return;
            case State::character:
                if (--continuationBytes == 0) state = State::text;
                return;
            case State::escape:
                state = byte == '['   ? State::controlSequence
                        : byte == 'P' ? State::string
                                      : State::text;
                return;
            case State::controlSequence:
                if (byte >= 0x40 && byte <= 0x7E) state = State::text;
                return;
            case State::string:
                if (byte == escByte) state = State::stringEscape;
                return;
            case State::stringEscape:
                state = byte == '\\' ? State::text : State::string;
                return;
        }
    }
};

}  // namespace

std::string completionAfter(std::string_view bytes, std::size_t written) {
    Scanner scanner;
    for (std::size_t i = 0; i < written && i < bytes.size(); ++i)
        scanner.take(static_cast<unsigned char>(bytes[i]));
    std::string completion;
    // "\x1b[38;5;17m" cut after 4 bytes gives ";5;17m". Cut right after the escape of "\x1bP", it
    // copies the "P", lands in a string and closes that at once.
    for (std::size_t i = written; scanner.state != State::text; ++i) {
        // A sixel string ends wherever it is cut: the terminal draws what it got.
        if (scanner.state == State::string) return completion + std::string(stringTerminator);
        // The terminator's escape is already out, so only its backslash is owed.
        if (scanner.state == State::stringEscape) return completion + "\\";
        if (i >= bytes.size()) break;
        completion += bytes[i];
        scanner.take(static_cast<unsigned char>(bytes[i]));
    }
    return completion;
}

}  // namespace title1
