// The boundary between the programs and the window module (title1-window.so), which holds SDL
// and everything under it. The module exports two C symbols: the name of its interface, checked
// before anything else is called, and the function that opens the window. What crosses is C++
// (the same compiler and library on both sides, as one build makes both); the build names the
// interface from this header as the compiler sees it, so the name changes whenever any type or
// call that crosses does, or the compiler.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "hosts/live/live_session.h"
#include "hosts/live/wall_clock.h"

namespace title1 {

// A window that plays the show: the live screen and the wall clock whose waits take in its events.
class LiveWindow : public LiveScreen, public WallClock {
  public:
    // Once the window has ended the show: when the display ended it (the connection lost, the
    // window killed by the display), the one line that says so; nothing when the viewer did.
    virtual std::optional<std::string> displayLost() const = 0;
};

// How the program ends itself at once when the display is lost where the window cannot end the
// show the ordinary way: writes `line` to stderr, runs the stop actions the program set and ends
// the process with status 1. It does not return; async-signal-safe.
using EndAtOnce = void (*)(const char* line);

// Where the window hands the frame on screen when the viewer asks for a shot (F12). It is the
// program's, not the module's: the files a program writes, and their removal on a stop signal,
// have one owner in the process, which the module's own copies of the libraries cannot see.
class FrameSaver {
  public:
    virtual ~FrameSaver() = default;
    // Takes a copy of the frame if it needs one; returns at once.
    virtual void save(const Frame& frame) = 0;
};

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

// The module's file name.
#ifdef _WIN32
constexpr const char* windowModuleFileName = "title1-window.dll";
#else
constexpr const char* windowModuleFileName = "title1-window.so";
#endif

}  // namespace title1

extern "C" {
// What the module exports. Its interface, windowModuleInterface (window_interface.h, which the
// build makes from this header), is also in the file's .title1.interface section, so that it is
// read before the module is loaded.
const char* title1WindowModuleInterface();
// `shots` outlives the window it opens.
void title1OpenWindow(const char* title, title1::FrameSaver* shots, title1::EndAtOnce endAtOnce,
                      title1::WindowOpening* out);
}
