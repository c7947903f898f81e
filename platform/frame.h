// One scanned-out frame of the display, as the monitor showed it, and the host side that
// receives frames.
#pragma once

#include <array>
#include <cstdint>

#include "platform/emu_time.h"
#include "platform/palette.h"
#include "platform/timing.h"

namespace title1 {

struct Frame {
    std::int64_t index = 0;   // frames since power-on
    EmuTime completedAt = 0;  // end of the last visible line
    std::array<std::uint8_t, screenWidth * screenHeight> attributes{};  // as each row was scanned
    std::array<std::uint32_t, screenWidth * screenHeight> rgb{};        // 0x00RRGGBB, widened
    Palette palette{};                      // the DAC as the first row was scanned
    bool paletteChangedDuringScan = false;  // rows were scanned with different palettes
};

class FrameSink {
  public:
    virtual ~FrameSink() = default;
    // Asked once per frame, before any of it is rendered; a frame nobody wants costs nothing.
    virtual bool wantsFrame(std::int64_t index, EmuTime completesAt) = 0;
    virtual void frameCompleted(const Frame& frame) = 0;
};

}  // namespace title1
