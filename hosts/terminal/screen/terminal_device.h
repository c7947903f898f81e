// What the live screen needs of the device it draws on: a POSIX terminal taken over (tty/), or a
// Windows console (hosts/console/). The screen and its picture queue are the same on both; only
// how bytes go out, how big the device is and how keys come in differ.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "hosts/live/live_session.h"
#include "hosts/terminal/draw/picture_layout.h"

namespace title1 {

// The way out to the device, as the picture queue writes it: never blocking, and with a way to
// learn that what was written has arrived.
class TerminalOutput {
  public:
    virtual ~TerminalOutput() = default;

    // Writes what the device takes of `bytes` now, without waiting: the count written, 0 when
    // it takes nothing. On a failure returns 0 with `error` set to an errno value (0 otherwise).
    virtual std::size_t writeSome(std::string_view bytes, int& error) = 0;
    // Writes all of `bytes`, unless the device takes nothing for `waitMs`; false then, or on a
    // failure.
    virtual bool writeWithin(std::string_view bytes, int waitMs) = 0;
    // Throws away what was written and the device has not shown yet, where that can be done;
    // the device may be left inside a sequence.
    virtual void discardUnread() = 0;

    // Status reports: whether the device answers them, the bytes that ask for one (appended
    // after each picture; empty where the device answers without being asked), and the
    // requests written and the answers come in.
    virtual bool usesStatusReports() const = 0;
    virtual std::string_view statusReportRequest() const = 0;
    virtual void reportRequested() = 0;
    virtual void reportsAnswered(int count) = 0;
    virtual int reportsOutstanding() const = 0;
};

class TerminalDevice : public TerminalOutput {
  public:
    // A stop (Ctrl+C, SIGTERM, the console's close...) has been asked for: the show ends at this
    // frame boundary.
    virtual bool stopAsked() const = 0;
    // Whether the picture may be drawn now; `redrawAll` is set once when the device was given up
    // and taken again, so that what it shows is unknown.
    virtual bool readyToDraw(bool& redrawAll) = 0;
    // True once since the device's size last changed.
    virtual bool takeResize() = 0;
    // The size drawn on (at most largestTerminal), 0x0 when it cannot be read.
    virtual TerminalSize drawnSize() = 0;
    // The size of its cells in pixels, when the device says and it is plausible.
    virtual std::optional<CellShape> cellPixels() = 0;
    // Appends the key presses that have arrived, in order, each with its arrival time.
    virtual void readKeys(std::vector<LivePress>& presses) = 0;
    // Whether the bottom-right cell can be written without a scroll.
    virtual bool lastCellWritable() const = 0;
};

}  // namespace title1
