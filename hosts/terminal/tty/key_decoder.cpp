#include "hosts/terminal/tty/key_decoder.h"

namespace title1 {
namespace {

constexpr std::uint8_t escByte = 0x1B;
constexpr std::uint8_t carriageReturn = 0x0D;
constexpr std::uint8_t spaceByte = 0x20;

LivePress pressOf(std::uint8_t scanCode, WallNs at) {
    return LivePress{KeyPress{scanCode, 0}, at};
}

}  // namespace

void KeyDecoder::feed(std::span<const std::uint8_t> bytes, WallNs at,
                      std::vector<LivePress>& presses) {
    // Bytes that come later than the wait do not continue a sequence, even in the same read.
    expire(at, presses);
    for (std::uint8_t byte : bytes) take(byte, at, presses);
}

void KeyDecoder::expire(WallNs now, std::vector<LivePress>& presses) {
    if (state_ == State::ground || now - escapeAt_ < escWait_) return;
    if (state_ == State::escape) presses.push_back(pressOf(scan::esc, escapeAt_));
    state_ = State::ground;
}

int KeyDecoder::takeStatusReports() {
    const int reports = statusReports_;
    statusReports_ = 0;
    return reports;
}

void KeyDecoder::take(std::uint8_t byte, WallNs at, std::vector<LivePress>& presses) {
    if (state_ == State::stringEscape) {
        // ESC \ ends a string; an ESC before anything else ends it too and starts a sequence.
        state_ = State::ground;
        if (byte == '\\') return;
        state_ = State::escape;
        escapeAt_ = at;
    }
    if (byte == escByte && state_ == State::string) {
        state_ = State::stringEscape;
        return;
    }
    if (byte == escByte && state_ != State::ground) {
        // An ESC inside a sequence cuts it off and starts a new one; after a bare ESC it makes
        // that one the Esc key.
        if (state_ == State::escape) presses.push_back(pressOf(scan::esc, escapeAt_));
        state_ = State::escape;
        escapeAt_ = at;
        return;
    }
    switch (state_) {
        case State::ground:
            if (byte == escByte) {
                state_ = State::escape;
                escapeAt_ = at;
            } else if (byte == carriageReturn) {
                presses.push_back(pressOf(scan::enter, at));
            } else if (byte == spaceByte) {
                presses.push_back(pressOf(scan::space, at));
            }
            return;
        case State::escape:
            if (byte == '[') {
                state_ = State::controlSequence;
                parameters_.clear();
            } else if (byte == 'P' || byte == ']' || byte == '_' || byte == '^' || byte == 'X') {
                state_ = State::string;  // a reply in a control string (DCS, OSC, ...)
            } else if (byte == 'O') {
                state_ = State::singleShift;
            } else {
                state_ = State::ground;  // Alt with a key: not a skip key
            }
            return;
        case State::controlSequence:
            // Parameter bytes 30h-3Fh and intermediates 20h-2Fh go on; 40h-7Eh ends it. Anything
            // else cannot belong to a sequence: it ends it too, and is dropped with it.
            if (byte >= 0x20 && byte <= 0x3F) {
                if (parameters_.size() < 16) parameters_ += static_cast<char>(byte);
                return;
            }
            // The terminal's status report, "ready" (0) or "malfunction" (3): an answer to
            // CSI 5 n, which the screen asks after each picture.
            if (byte == 'n' && (parameters_ == "0" || parameters_ == "3")) ++statusReports_;
            state_ = State::ground;
            return;
        case State::string:
            // Everything up to the string terminator (ESC \, or BEL for OSC) is dropped.
            if (byte == 0x07) state_ = State::ground;
            return;
        case State::stringEscape:
            return;  // handled above
        case State::singleShift:
            state_ = State::ground;
            return;
    }
}

}  // namespace title1
