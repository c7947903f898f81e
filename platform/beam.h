// The scan-out of the display. Row r of frame f is taken from the attributes and the palette as
// they stand at its scan instant; a write made mid-frame therefore shows from the next row the
// beam reaches. Rows are rendered lazily: before every change to the display the owner calls
// catchUp, which renders the rows whose instant has passed from the state that held until now.
#pragma once

#include <cstdint>

#include "platform/display.h"
#include "platform/frame.h"

namespace title1 {

class Beam {
  public:
    explicit Beam(const Display& display) : display_(display) {}

    void setSink(FrameSink* sink) { sink_ = sink; }

    // Renders every row of the current frame scanned at or before now.
    void catchUp(EmuTime now);
    // The instant the current frame completes; completeFrame must be called then.
    EmuTime nextCompletion() const { return frameCompleteInstant(frame_.index); }
    // Renders the rest of the frame, hands it to the sink and moves on to the next frame.
    void completeFrame();

    std::int64_t framesCompleted() const { return frame_.index; }

  private:
    bool wanted();
    void renderRow(int row);

    const Display& display_;
    FrameSink* sink_ = nullptr;
    Frame frame_;
    int nextRow_ = 0;
    int wanted_ = -1;  // unknown until first asked in a frame
    // The display state each row of frame_ was rendered from. The versions only grow, so a row
    // whose versions still match holds what a new render would give, even across frames that
    // nobody wanted.
    std::array<std::uint64_t, screenHeight> rowPixelsVersion_{};
    std::array<std::uint64_t, screenHeight> rowPaletteVersion_{};
    // Each attribute's colour under the palette of version rgbVersion_, so that a row costs one
    // look-up a pixel; the palette changes far less often than rows are rendered.
    std::array<std::uint32_t, 256> rgbOfAttribute_{};
    std::uint64_t rgbVersion_ = ~std::uint64_t{0};  // no version yet
};

}  // namespace title1
