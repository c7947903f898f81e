// What the terminal's answers to its queries say, from the items the input scanner finds
// (input_scanner.h) among whatever else it sends. Pure: the reads are the caller's.
#pragma once

#include <cstdint>
#include <span>

#include "hosts/terminal/detect/capabilities.h"
#include "hosts/terminal/detect/input_scanner.h"

namespace title1 {

// CSI 0 n ("ready") or CSI 3 n ("malfunction"): an answer to the status report request CSI 5 n.
bool isStatusReport(const InputItem& item);

// CSI row ; column R: an answer to the cursor position request CSI 6 n.
bool isCursorPositionReport(const InputItem& item);

enum class Answer {
    none,                 // not an answer this host asks for
    primaryAttributes,    // CSI ? Pl ; ... c
    secondaryAttributes,  // CSI > Pp ; Pv ; Pc c
    statusReport,         // CSI 0 n or CSI 3 n
    cellPixels,           // CSI 6 ; height ; width t
    colourRegisters,      // CSI ? 1 ; 0 ; N S
    sixelArea,            // CSI ? 2 ; 0 ; width ; height S
    directColour,         // DCS 1 $ r ... ST with the 24-bit colour that was set
};

// Notes in `replies` what the item says; which answer it was.
Answer noteAnswer(const InputItem& item, TerminalReplies& replies);

// Finds the replies in what the terminal sends, a read at a time.
class ReplyParser {
  public:
    void feed(std::span<const std::uint8_t> bytes);
    const TerminalReplies& replies() const { return replies_; }
    // Primary attributes answered since the last call.
    int takePrimaryAnswers();

  private:
    InputScanner scanner_;
    TerminalReplies replies_;
    int primaryAnswers_ = 0;
};

}  // namespace title1
