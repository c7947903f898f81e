// The boundary between the programs and the window module (title1-window.so), which holds SDL
// and everything under it. The module exports two C symbols: its interface revision, checked
// before anything else is called, and the function that opens the window. What crosses is C++
// (the same compiler and library on both sides, as one build makes both), so the revision
// changes whenever these types do.
#pragma once

#include <memory>
#include <string>

#include "hosts/live/live_session.h"
#include "hosts/live/wall_clock.h"

namespace title1 {

// A window that plays the show: the live screen and the wall clock whose waits take in its events.
class LiveWindow : public LiveScreen, public WallClock {};

enum class WindowStatus {
    open,
    noDisplay,    // no display to open a window on
    failed,       // a display, but the window could not be made
    unavailable,  // the window module is missing or cannot be loaded
};

struct WindowOpening {
    WindowStatus status = WindowStatus::noDisplay;
    std::string failure;  // failed or unavailable: the one-line reason
    std::unique_ptr<LiveWindow> window;
};

// The module's file name, and the revision of this interface.
constexpr const char* windowModuleFileName = "title1-window.so";
constexpr int windowModuleRevision = 1;

}  // namespace title1

extern "C" {
// What the module exports.
int title1WindowModuleRevision();
void title1OpenWindow(const char* title, title1::WindowOpening* out);
}
