// Plays the title in a window on the desktop, in real time: the entry point of the window host
// for title1 and title1-capture --window.
#pragma once

#include <string>
#include <string_view>

#include "hosts/headless/run_title.h"
#include "hosts/live/live_session.h"

namespace title1 {

// The one line a program prints, after its own name, when there is no display to play on.
constexpr std::string_view noDisplayMessage =
    "no display could be opened; to record the show instead, run title1-capture, for example "
    "title1-capture --png 4.9:finished.png";

// Exit status when no window could be shown.
constexpr int noWindowExitStatus = 2;

struct WindowRun {
    enum class Outcome { played, noDisplay, failed };
    Outcome outcome = Outcome::played;
    std::string failure;  // for Outcome::failed: one line naming SDL's reason
    LiveRunResult live;   // for Outcome::played
};

// Opens a window titled `title`, plays the run in it and closes it. options.frames, if any,
// records the run alongside, as a headless run would.
WindowRun playInWindow(const RunOptions& options, const std::string& title);

}  // namespace title1
