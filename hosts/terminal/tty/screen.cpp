#include "hosts/terminal/tty/screen.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "hosts/terminal/draw/size_limits.h"

namespace title1 {
namespace {

// The time a give-back's cut picture may take to go out.
constexpr int cutWaitMs = 500;

}  // namespace

TerminalSize terminalSizeOf(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0) return {};
    return {size.ws_col, size.ws_row};
}

TerminalSize drawnSizeOf(int fd) {
    return boundedTerminalSize(terminalSizeOf(fd));
}

std::optional<CellShape> cellPixelsOf(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0 ||
        size.ws_xpixel == 0 || size.ws_ypixel == 0)
        return std::nullopt;
    // Whole cells: what is left over is the window's border.
    const CellShape cell{size.ws_xpixel / size.ws_col, size.ws_ypixel / size.ws_row};
    // Some terminals fill the fields with something else; a cell is taller than wide, within
    // reason.
    if (cell.width < 2 || cell.height < 2 || cell.height < cell.width ||
        cell.height > 4 * cell.width)
        return std::nullopt;
    return plausibleCell(cell);
}

TerminalScreen::TerminalScreen(TerminalTakeover& terminal, const ScreenSetup& setup,
                               WallClock& clock)
    : terminal_(terminal),
      clock_(clock),
      setup_(setup),
      cells_(setup.colours, terminal.modes().lastCellWritable),
      sixel_(setup.colourRegisters),
      queue_(terminal, clock) {}

Graphics TerminalScreen::graphics() const {
    if (sixelLayout_) return setup_.graphics;
    return setup_.graphics == Graphics::spaces ? Graphics::spaces : Graphics::halfBlocks;
}

void TerminalScreen::readSize() {
    const TerminalSize size = drawnSizeOf(terminal_.outputFd());
    const std::optional<CellShape> cell = cellPixelsOf(terminal_.outputFd());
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
    std::uint8_t buffer[256];
    for (;;) {
        const ssize_t count = read(terminal_.inputFd(), buffer, sizeof buffer);
        if (count > 0) {
            keys_.feed(std::span(buffer, static_cast<std::size_t>(count)), clock_.now(), arrived_);
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        break;  // nothing more has arrived (VMIN 0), or the terminal is gone
    }
    keys_.expire(clock_.now(), arrived_);
    terminal_.reportsAnswered(keys_.takeStatusReports());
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
            const auto columns =
                static_cast<std::size_t>(drawnSizeOf(terminal_.outputFd()).columns);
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
    if (terminal_.stopRequest() != StopRequest::none || writeError_ != 0) return false;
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
