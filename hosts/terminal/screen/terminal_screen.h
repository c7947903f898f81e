// The live screen of the terminal hosts: shows each frame on a TerminalDevice (a terminal taken
// over, or a Windows console), as sixel or kitty graphics or as cells, and reads the keys typed
// into it. Only what changed is written, a whole picture at a time through a PictureQueue, so
// that a slow terminal gets fewer pictures rather than a growing backlog; an unchanged frame
// writes nothing. After a resize, as after Ctrl+Z and fg, the picture is redrawn whole. Input is
// read at every frame boundary, also while a picture waits to go out.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosts/live/live_session.h"
#include "hosts/terminal/detect/capabilities.h"
#include "hosts/terminal/draw/area_scaler.h"
#include "hosts/terminal/draw/cell_encoder.h"
#include "hosts/terminal/draw/kitty_encoder.h"
#include "hosts/terminal/draw/picture_layout.h"
#include "hosts/terminal/draw/sixel_encoder.h"
#include "hosts/terminal/draw/sixel_layout.h"
#include "hosts/terminal/screen/picture_queue.h"
#include "hosts/terminal/screen/terminal_device.h"
#include "platform/timing.h"

namespace title1 {

// How the screen draws, as decided from the terminal's capabilities.
struct ScreenSetup {
    ColourDepth colours = ColourDepth::trueColour;
    Graphics graphics = Graphics::halfBlocks;
    std::optional<CellShape> cellPixels;  // from the terminal's answers, when the size lacks it
    int colourRegisters = 256;            // for sixel
    std::optional<PixelArea> sixelArea;   // the largest sixel image, when the terminal says
};

// A picture of pixels (sixel or kitty) in a terminal that never says its cells' size assumes
// cells of this size.
constexpr CellShape assumedCellPixels{10, 20};

class TerminalScreen final : public LiveScreen {
  public:
    TerminalScreen(TerminalDevice& terminal, const ScreenSetup& setup, WallClock& clock);

    bool present(const Frame& frame) override;
    bool pumpEvents(std::vector<LivePress>& presses) override;

    // The show is over: the picture on its way is cut short where the terminal can take it,
    // before the terminal is given back. False when the terminal may be left inside a sequence.
    bool finish();

    // Bytes written to the terminal for each frame presented, unchanged frames (0) included.
    const std::vector<std::size_t>& bytesPerFrame() const { return bytesPerFrame_; }
    // Every byte written, and the pictures not sent because the terminal was behind.
    std::size_t bytesWritten() const { return queue_.bytesWritten(); }
    std::int64_t picturesDropped() const { return picturesDropped_; }
    // errno of a failed write to the terminal, which ended the show; 0 if none failed.
    int writeError() const { return writeError_; }
    // How the pictures are being drawn: kitty or sixel, or cells when pixels do not fit.
    Graphics graphics() const;

  private:
    void readSize();
    void readInput();
    bool sendPicture(const std::string& bytes);

    TerminalDevice& terminal_;
    ScreenSetup setup_;
    CellEncoder cells_;
    SixelEncoder sixel_;
    KittyEncoder kitty_;
    PictureQueue queue_;
    std::vector<LivePress> arrived_;          // read, not yet handed over
    std::optional<PictureLayout> layout_;     // cells; nothing while the terminal is too small
    std::optional<SixelLayout> sixelLayout_;  // pixels (sixel or kitty), where they fit
    std::unique_ptr<AreaScaler> scaler_;
    bool mustReadSize_ = true;  // at the start, and after the terminal was taken again
    bool tooSmallShown_ = false;
    std::vector<std::uint32_t> lastSource_;  // the frame's pixels last drawn; empty: none
    std::vector<bool> changedRows_ = std::vector<bool>(screenHeight);
    std::vector<std::uint32_t> scaled_;  // the picture at the terminal's size
    std::string output_;
    std::vector<std::size_t> bytesPerFrame_;
    std::int64_t picturesDropped_ = 0;
    int writeError_ = 0;
};

}  // namespace title1
