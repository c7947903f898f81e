// What a show played in a terminal or a console reports: its status, the live run's figures and
// what was written to the device, as --stats prints them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/live/live_session.h"
#include "hosts/terminal/draw/picture_layout.h"

namespace title1 {

struct TerminalPlay {
    int exitStatus = 0;
    std::optional<LiveRunResult> live;       // when the show was played
    std::vector<std::size_t> bytesPerFrame;  // written to the terminal for each frame
    std::size_t bytesWritten = 0;            // in all
    std::int64_t picturesDropped = 0;        // not sent, the terminal being behind
    std::string colours;                     // the colour level ("24bit", "256", "16", "8")
    std::string graphics;                    // "sixel", "blocks" or "spaces"
};

// statsJson of the run with the terminal's figures added: "bytesPerFrame": {"median", "mean",
// "max"}, "bytesWritten", "bytesPerSecond" (over the run's wall time), "picturesDropped",
// "colours" and "graphics".
std::string terminalStatsJson(const TerminalPlay& play);

// The one-line reason, found size and needed size, when a device of `size` is too small for the
// picture; nothing when it is big enough. `device`: "terminal" or "console".
std::optional<std::string> tooSmallFor(TerminalSize size, std::string_view device);

}  // namespace title1
