// A POSIX terminal taken over, as the live screen draws on it: its output is the takeover's
// descriptor that never blocks, its size the window size the kernel keeps (TIOCGWINSZ), its keys
// the bytes read from it through the key decoder, which also counts the answers to the status
// reports asked after each picture.
#pragma once

#include <optional>

#include "hosts/live/wall_clock.h"
#include "hosts/terminal/screen/terminal_device.h"
#include "hosts/terminal/tty/key_decoder.h"
#include "hosts/terminal/tty/takeover.h"

namespace title1 {

// The size of the terminal on fd, or 0x0 when it cannot be read.
TerminalSize terminalSizeOf(int fd);
// The same, at most largestTerminal: the part drawn on.
TerminalSize drawnSizeOf(int fd);
// The size of its cells in pixels, when the window size carries it and it is plausible (within
// largestCell).
std::optional<CellShape> cellPixelsOf(int fd);

class TtyDevice final : public TerminalDevice {
  public:
    // Keys are stamped with `clock`'s time as they are read.
    TtyDevice(TerminalTakeover& terminal, WallClock& clock) : terminal_(terminal), clock_(clock) {}

    std::size_t writeSome(std::string_view bytes, int& error) override {
        return terminal_.writeSome(bytes, error);
    }
    bool writeWithin(std::string_view bytes, int waitMs) override {
        return terminal_.writeWithin(bytes, waitMs);
    }
    void discardUnread() override { terminal_.discardUnread(); }
    bool usesStatusReports() const override { return terminal_.usesStatusReports(); }
    std::string_view statusReportRequest() const override;
    void reportRequested() override { terminal_.reportRequested(); }
    void reportsAnswered(int count) override { terminal_.reportsAnswered(count); }
    int reportsOutstanding() const override { return terminal_.reportsOutstanding(); }

    bool stopAsked() const override { return terminal_.stopRequest() != StopRequest::none; }
    bool readyToDraw(bool& redrawAll) override { return terminal_.readyToDraw(redrawAll); }
    bool takeResize() override { return terminal_.takeResize(); }
    TerminalSize drawnSize() override { return drawnSizeOf(terminal_.outputFd()); }
    std::optional<CellShape> cellPixels() override { return cellPixelsOf(terminal_.outputFd()); }
    void readKeys(std::vector<LivePress>& presses) override;
    bool lastCellWritable() const override { return terminal_.modes().lastCellWritable; }

  private:
    TerminalTakeover& terminal_;
    WallClock& clock_;
    KeyDecoder keys_;
};

}  // namespace title1
