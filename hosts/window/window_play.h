// Plays the title in a window on the desktop, in real time: the entry point of the window host
// for title1 and title1-capture --window. The window itself lives in the window module, loaded
// when a window is opened; nothing here uses SDL, so the programs build and run without it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "hosts/exit_status.h"
#include "hosts/headless/run_title.h"
#include "hosts/live/live_session.h"
#include "hosts/window/screenshot.h"
#include "hosts/window/window_module.h"

namespace title1 {

// The one line a program prints, after its own name, when there is no display to play on.
constexpr std::string_view noDisplayMessage =
    "no display could be opened; to record the show instead, run title1-capture, for example "
    "title1-capture --png 4.9:finished.png";

// A window opened before the run, so that a program can give up before it writes anything.
class PlayWindow {
  public:
    using Status = WindowStatus;

    // Loads the window module and opens the window, titled `title`.
    explicit PlayWindow(const std::string& title);
    ~PlayWindow();
    PlayWindow(const PlayWindow&) = delete;
    PlayWindow& operator=(const PlayWindow&) = delete;

    Status status() const { return status_; }
    // Status::failed: SDL's reason; Status::unavailable: why the module could not be loaded.
    const std::string& failure() const { return failure_; }

    // Plays the run in the open window, then closes it. options.frames, if any, records the
    // run alongside, as a headless run would. Where the program owns the stop signals, a first
    // one ends the show at the next frame boundary, like a close.
    LiveRunResult play(const RunOptions& options);
    // After play(): when the display, not the viewer, ended the show, the one line that says how.
    const std::optional<std::string>& displayLost() const { return displayLost_; }

  private:
    Status status_ = Status::noDisplay;
    std::string failure_;
    std::optional<std::string> displayLost_;
    Screenshots shots_;  // outlives the window, which hands it its shots
    std::unique_ptr<LiveWindow> window_;
};

}  // namespace title1
