// Takes a Windows console over for the show and gives it back exactly as it was, however the
// show ends. Taking over: the input and output modes of the show (console_modes.h), the UTF-8
// output code page, then the alternate screen, the hidden cursor and no wrap, in the escape
// sequences every console with virtual-terminal processing takes. Giving back, exactly once:
// the picture on its way finished (a whole write), the screen cleared and left,
// the cursor as it was (size and visibility), the code page and both modes as they were, and
// the keys typed but not read dropped, so that none reaches the shell.
//
// A stop that cannot wait (Ctrl+Break, a second Ctrl+C, the console closed) comes on the thread
// Windows runs the stop handler on: the stop signals' owner runs the give-back from there, and
// the program's own thread, giving back at the same time, waits until that one is done.
//
// It is also the device the live screen draws on: output through a ConsoleWriter, which says
// when each picture is out as a terminal's status report would; the size is the window's, read
// again on a resize event or when it has changed; keys from the console's key events.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "hosts/console/console_key_reader.h"
#include "hosts/console/console_system.h"
#include "hosts/console/console_writer.h"
#include "hosts/live/wall_clock.h"
#include "hosts/terminal/screen/terminal_device.h"

namespace title1 {

// How long a give-back waits for the console to take the picture on its way.
constexpr int consoleGiveBackWaitMs = 1000;

// The console cannot be taken as the show needs: no virtual-terminal processing (a console
// before Windows 10, or one set to the legacy console). Nothing was changed.
struct ConsoleRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class ConsoleTakeover final : public TerminalDevice {
  public:
    // Takes the console; throws ConsoleRefused, or std::runtime_error when a mode cannot be set,
    // with the console as it was. One takeover at a time in a process. `stopAsked` says whether
    // the show is to stop (the stop signals' owner, in the program).
    ConsoleTakeover(ConsoleSystem& console, WallClock& clock, std::function<bool()> stopAsked);
    ~ConsoleTakeover() override;  // gives the console back, if not given already
    ConsoleTakeover(const ConsoleTakeover&) = delete;
    ConsoleTakeover& operator=(const ConsoleTakeover&) = delete;

    // Gives the console back. Exactly once, from whichever thread comes first; a call while
    // another thread gives back returns once that one is done (or after a bounded wait).
    void giveBack();
    // The give-back for the stop signals' owner: that of the takeover there is, if any.
    static void giveBackForStop();

    // Whether the output code page is UTF-8 during the show (the half blocks need it).
    bool utf8() const { return utf8_; }
    // Reads the input that has arrived into the keys waiting for the next frame boundary,
    // stamped now: the clock calls it when the input wakes its wait. Whether any was there.
    bool takeInput();

    std::size_t writeSome(std::string_view bytes, int& error) override;
    bool writeWithin(std::string_view bytes, int waitMs) override;
    // A picture is written whole or not at all: nothing to throw away.
    void discardUnread() override {}
    bool usesStatusReports() const override { return true; }
    std::string_view statusReportRequest() const override { return {}; }
    void reportRequested() override { ++requested_; }
    void reportsAnswered(int count) override { forgiven_ += static_cast<std::size_t>(count); }
    int reportsOutstanding() const override;

    bool stopAsked() const override { return stopAsked_(); }
    bool readyToDraw(bool& redrawAll) override;
    bool takeResize() override;
    TerminalSize drawnSize() override;
    std::optional<CellShape> cellPixels() override { return std::nullopt; }
    void readKeys(std::vector<LivePress>& presses) override;
    bool lastCellWritable() const override { return true; }

  private:
    ConsoleSystem& console_;
    WallClock& clock_;
    std::function<bool()> stopAsked_;
    std::uint32_t inputMode_ = 0;
    std::uint32_t outputMode_ = 0;
    std::uint32_t codePage_ = 0;
    std::optional<ConsoleCursor> cursor_;
    bool utf8_ = false;
    std::optional<ConsoleWriter> writer_;
    std::atomic<bool> giving_{false};
    std::atomic<bool> given_{false};
    std::size_t requested_ = 0;
    std::size_t forgiven_ = 0;
    ConsoleKeyReader keys_;
    std::vector<ConsoleInputEvent> events_;
    std::vector<LivePress> arrived_;
    TerminalSize size_;
    bool resized_ = false;
};

}  // namespace title1
