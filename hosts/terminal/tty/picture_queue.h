// Keeps a slow terminal from falling behind the show: at most one picture is on its way at a
// time. A picture's bytes go out as fast as the terminal takes them, never blocking; while some
// are still unwritten, or (for a terminal that answers status reports) the terminal has not yet
// answered the report asked for after the picture, the screen drops the pictures that come due
// and later sends the difference between what the terminal shows and the newest one. Over SSH
// the bytes the kernel has taken may still be far from the terminal; the report's answer is
// what says they have arrived.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "hosts/terminal/tty/takeover.h"

namespace title1 {

class PictureQueue {
  public:
    explicit PictureQueue(TerminalTakeover& terminal) : terminal_(terminal) {}

    // Writes what the terminal takes of the picture on its way. False on a write error, kept
    // in error().
    bool push();
    // Whether the terminal is ready for a new picture: the last one written and answered.
    bool ready();
    // A new picture, sent at once as far as the terminal takes it. Only when ready().
    bool send(std::string bytes);
    // The terminal was given back and taken again: the picture on its way is void.
    void discard();
    // The show ends: the picture on its way is cut short where the terminal can take the
    // rest (sequence_cut.h), which is written, waiting at most `waitMs`. False when the
    // terminal did not take it all in time, and may be inside a sequence still.
    bool cut(int waitMs);

    std::size_t bytesWritten() const { return written_; }
    int error() const { return error_; }

  private:
    bool writePending();

    TerminalTakeover& terminal_;
    std::string picture_;       // the bytes on their way, the report's request last
    std::size_t sent_ = 0;      // of picture_, written
    bool reportAsked_ = false;  // picture_ ends with the request of a status report
    std::size_t queryAt_ = 0;   // where that request starts
    std::size_t written_ = 0;
    int error_ = 0;
};

}  // namespace title1
