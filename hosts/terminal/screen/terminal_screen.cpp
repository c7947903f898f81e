#include "hosts/terminal/screen/terminal_screen.h"

#include <algorithm>

namespace title1 {
namespace {

// The time a give-back's cut picture may take to go out.
constexpr int cutWaitMs = 500;

}  // namespace

TerminalScreen::TerminalScreen(TerminalDevice& terminal, const ScreenSetup& setup, WallClock& clock)
    : terminal_(terminal),
      setup_(setup),
      cells_(setup.colours, terminal.lastCellWritable()),
      sixel_(setup.colourRegisters),
      queue_(terminal, clock) {}

Graphics TerminalScreen::graphics() const {
    if (sixelLayout_) return setup_.graphics;
    return setup_.graphics == Graphics::spaces ? Graphics::spaces : Graphics::halfBlocks;
}

void TerminalScreen::readSize() {
    const TerminalSize size = terminal_.drawnSize();
    const std::optional<CellShape> cell = terminal_.cellPixels();
    const CellShape pixels = cell.value_or(setup_.cellPixels.value_or(assumedCellPixels));
    sixelLayout_.reset();
    if (setup_.graphics == Graphics::sixel)
        sixelLayout_ = sixelLayoutFor(size, pixels, setup_.sixelArea);
    if (setup_.graphics == Graphics::kitty) sixelLayout_ = sixelLayoutFor(size, pixels);
    // Cells where sixel does not fit, with the cell's proportions where they are known.
    const int pixelsPerCell = setup_.graphics == Graphics::spaces ? 1 : 2;
    layout_ =
        layoutFor(size, cell.value_or(setup_.cellPixels.value_or(CellShape{})), pixelsPerCell);
    cells_.forget();
    sixel_.forget();
    kitty_.forget();
    lastSource_.clear();
    tooSmallShown_ = false;
    if (layout_ && !sixelLayout_ &&
        (!scaler_ || scaler_->outputWidth() != layout_->pixelWidth() ||
         scaler_->outputHeight() != layout_->pixelHeight()))
        scaler_ = std::make_unique<AreaScaler>(screenWidth, screenHeight, layout_->pixelWidth(),
                                               layout_->pixelHeight());
}

void TerminalScreen::readInput() {
    terminal_.readKeys(arrived_);
}

bool TerminalScreen::sendPicture(const std::string& bytes) {
    if (queue_.send(bytes)) return true;
    writeError_ = queue_.error();
    return false;
}

bool TerminalScreen::present(const Frame& frame) {
    bool redrawAll = false;
    if (writeError_ != 0 || !terminal_.readyToDraw(redrawAll)) return false;
    if (redrawAll) queue_.discard();
    readInput();
    if (terminal_.takeResize() || redrawAll || mustReadSize_) {
        mustReadSize_ = false;
        readSize();
    }
    if (!queue_.ready()) {
        if (queue_.error() != 0) {
            writeError_ = queue_.error();
            return false;
        }
        // Still busy with an earlier picture: this one is dropped, and the next one sent is
        // the difference from what the terminal shows.
        ++picturesDropped_;
        bytesPerFrame_.push_back(0);
        return false;
    }
    output_.clear();
    if (!layout_ && !sixelLayout_) {
        // Shrunk below the picture's minimum mid-show: say so in the corner, play on unseen.
        if (!tooSmallShown_) {
            const auto columns = static_cast<std::size_t>(terminal_.drawnSize().columns);
            output_ = "\x1b[0m\x1b[2J\x1b[H" + std::string("too small").substr(0, columns);
            tooSmallShown_ = true;
        }
        bytesPerFrame_.push_back(output_.size());
        if (!output_.empty()) sendPicture(output_);
        return false;
    }
    const std::span<const std::uint32_t> source(frame.rgb);
    if (!lastSource_.empty() && std::equal(source.begin(), source.end(), lastSource_.begin())) {
        bytesPerFrame_.push_back(0);  // an unchanged picture: nothing to say
        return true;
    }
    if (sixelLayout_ && setup_.graphics == Graphics::kitty) {
        kitty_.encode(*sixelLayout_, source, cells_, output_);
    } else if (sixelLayout_) {
        sixel_.encode(*sixelLayout_, source, cells_, output_);
    } else {
        // Only the output rows over changed source rows are scaled again.
        for (int y = 0; y < screenHeight; ++y) {
            const auto row = source.begin() + y * screenWidth;
            changedRows_[static_cast<std::size_t>(y)] =
                lastSource_.empty() ||
                !std::equal(row, row + screenWidth, lastSource_.begin() + y * screenWidth);
        }
        scaler_->rescale(source, changedRows_, scaled_);
        cells_.encode(*layout_, scaled_, output_);
    }
    lastSource_.assign(source.begin(), source.end());
    bytesPerFrame_.push_back(output_.size());
    return output_.empty() || sendPicture(output_);
}

bool TerminalScreen::pumpEvents(std::vector<LivePress>& presses) {
    if (terminal_.stopAsked() || writeError_ != 0) return false;
    bool redrawAll = false;
    // In the background the terminal belongs to someone else; reading would stop the process.
    if (!terminal_.readyToDraw(redrawAll)) return true;
    if (redrawAll) {
        mustReadSize_ = true;
        queue_.discard();
    }
    readInput();
    presses.insert(presses.end(), arrived_.begin(), arrived_.end());
    arrived_.clear();
    return true;
}

bool TerminalScreen::finish() {
    return queue_.cut(cutWaitMs);
}

}  // namespace title1
