// Makes PC key presses of the bytes a terminal sends. Only three keys mean anything to the
// title: Esc (ESC, 1Bh), Enter (CR, 0Dh) and Space (20h) become presses of scan codes 1, 28 and 57
// with shift state 0, since a terminal tells nothing of Shift, Ctrl, Alt or the locks. Every
// other byte is dropped. An ESC is also the first byte of the sequences that arrow, function and
// Alt+ keys send; an ESC that no other byte follows within escWaitNs is the Esc key, and a whole
// sequence (ESC [ ... final, ESC O x, ESC x) is dropped. An ESC right after a bare ESC makes the
// first one the Esc key (a held Esc repeats faster than the wait); an ESC inside an unfinished
// sequence cuts that sequence off.
//
// The terminal's answers come in the same stream: status reports (CSI 0 n) are counted for the
// screen, which asks for one after each picture; other answers, and control strings (DCS, OSC,
// APC, PM, SOS up to their terminator), are dropped like any sequence. The input scanner
// (detect/input_scanner.h) tells the items apart; this decides what each means for the title.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "hosts/live/live_session.h"
#include "hosts/terminal/detect/input_scanner.h"

namespace title1 {

// How long a lone ESC waits for the rest of a sequence: long enough for a sequence split across
// reads over a slow SSH link, short enough not to be felt in a skip key.
constexpr WallNs escWaitNs = 100'000'000;

class KeyDecoder {
  public:
    explicit KeyDecoder(WallNs escWait = escWaitNs) : escWait_(escWait) {}

    // Takes the bytes of one read, made at wall time `at`; appends the presses they complete.
    void feed(std::span<const std::uint8_t> bytes, WallNs at, std::vector<LivePress>& presses);

    // At wall time `now`: an ESC that has waited escWait with nothing after it is the Esc key; a
    // sequence cut off for that long is dropped.
    void expire(WallNs now, std::vector<LivePress>& presses);

    // Status reports (CSI 0 n) read since the last call.
    int takeStatusReports();

  private:
    void take(const InputItem& item, WallNs at, std::vector<LivePress>& presses);

    WallNs escWait_;
    InputScanner scanner_;
    WallNs escapeAt_ = 0;  // when the ESC that started the sequence arrived
    int statusReports_ = 0;
};

}  // namespace title1
