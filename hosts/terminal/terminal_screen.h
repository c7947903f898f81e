// The live screen of the terminal host: shows each frame as half-block cells in the terminal
// that a TerminalTakeover holds, and reads the keys typed into it. Only the cells that changed
// are written, a whole frame in one write; an unchanged frame writes nothing. The size is read
// again after SIGWINCH, and then, as after Ctrl+Z and fg, the picture is redrawn whole.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosts/live/live_session.h"
#include "hosts/terminal/area_scaler.h"
#include "hosts/terminal/cell_encoder.h"
#include "hosts/terminal/key_decoder.h"
#include "hosts/terminal/picture_layout.h"
#include "hosts/terminal/terminal_takeover.h"
#include "platform/timing.h"

namespace title1 {

// The size of the terminal on fd, or 0x0 when it cannot be read.
TerminalSize terminalSizeOf(int fd);

class TerminalScreen final : public LiveScreen {
  public:
    TerminalScreen(TerminalTakeover& terminal, ColourDepth depth, WallClock& clock);

    bool present(const Frame& frame) override;
    bool pumpEvents(std::vector<LivePress>& presses) override;

    // Bytes written to the terminal for each frame presented, unchanged frames (0) included.
    const std::vector<std::size_t>& bytesPerFrame() const { return bytesPerFrame_; }
    // errno of a failed write to the terminal, which ended the show; 0 if none failed.
    int writeError() const { return writeError_; }

  private:
    void readSize();
    bool writeFrame(const std::string& bytes);

    TerminalTakeover& terminal_;
    WallClock& clock_;
    CellEncoder encoder_;
    KeyDecoder keys_;
    std::optional<PictureLayout> layout_;  // nothing while the terminal is too small
    std::unique_ptr<AreaScaler> scaler_;
    bool mustReadSize_ = true;  // at the start, and after the terminal was taken again
    bool tooSmallShown_ = false;
    std::vector<std::uint32_t> lastSource_;  // the frame's pixels last drawn; empty: none
    std::vector<bool> changedRows_ = std::vector<bool>(screenHeight);
    std::vector<std::uint32_t> scaled_;  // the picture at the terminal's size
    std::string output_;
    std::vector<std::size_t> bytesPerFrame_;
    int writeError_ = 0;
};

}  // namespace title1
