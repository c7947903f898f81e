// Keeps a slow terminal from falling behind the show: at most one picture is on its way at a
// time. A picture's bytes go out as fast as the terminal takes them, never blocking; while some
// are still unwritten, or (for a terminal that answers status reports) the terminal has not yet
// answered the report asked for after the picture, the screen drops the pictures that come due
// and later sends the difference between what the terminal shows and the newest one. Over SSH
// the bytes the kernel has taken may still be far from the terminal; the report's answer is
// what says they have arrived.
//
// A report not answered within reportPatienceNs is given up: the pictures go on, and wait for
// reports again once the terminal has answered all it owes. Where nothing confirms what was
// written (no reports, or given up) and the terminal has been taking no more, picture after
// picture, until lately (a slow reader), what it has not read yet is thrown away when the show
// ends, so that the end does not wait for a backlog the terminal drains at its own pace.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "hosts/live/wall_clock.h"
#include "hosts/terminal/screen/terminal_device.h"

namespace title1 {

// How long a picture waits for the answer to the status report asked after the one before it.
constexpr WallNs reportPatienceNs = 1'000'000'000;

class PictureQueue {
  public:
    PictureQueue(TerminalOutput& terminal, WallClock& clock) : terminal_(terminal), clock_(clock) {}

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
    // terminal did not take it all in time, or what it had not read was thrown away, and it may
    // be inside a sequence still.
    bool cut(int waitMs);

    std::size_t bytesWritten() const { return written_; }
    int error() const { return error_; }

  private:
    bool writePending();

    // Whether what was written may still be far from read: the terminal has taken no more,
    // time and again, for a while until lately, and no answer since says it has caught up.
    bool behindUnconfirmed(WallNs now) const;

    TerminalOutput& terminal_;
    WallClock& clock_;
    WallNs askedAt_ = 0;               // when the last report's request was written in full
    bool waitForReports_ = true;       // false while a report is given up
    std::optional<WallNs> fullAt_;     // when the terminal last took no more
    std::optional<WallNs> fullSince_;  // the first time, since it last took a picture whole
    std::string picture_;              // the bytes on their way, the report's request last
    std::size_t sent_ = 0;             // of picture_, written
    bool reportAsked_ = false;         // picture_ ends with the request of a status report
    std::size_t queryAt_ = 0;          // where that request starts
    std::size_t written_ = 0;
    int error_ = 0;
};

}  // namespace title1
