/*
 * Turns each frame into terminal bytes: its rows are compared with the last frame written, the
 * changed ones are rescaled to the layout's size, and the encoder's output goes out in one write.
 * lastSource_ and the encoder's memory both stand for what the terminal shows, so they are dropped
 * together once that is no longer known. pumpEvents drains the keyboard and tells whether the show
 * goes on. A write error kept in writeError_ ends both paths.
 */
#include "hosts/terminal/terminal_screen.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/timing.h"

namespace title1 {

TerminalSize terminalSizeOf(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0) return {};
    return {size.ws_col, size.ws_row};
}

TerminalScreen::TerminalScreen(TerminalTakeover& terminal, ColourDepth depth, WallClock& clock)
    : terminal_(terminal), clock_(clock), encoder_(depth) {}

// The scaler is rebuilt only when the pixel size differs, so a redraw at the same size keeps it.
void TerminalScreen::readSize() {
    const TerminalSize size = terminalSizeOf(terminal_.outputFd());
    layout_ = layoutFor(size);
    encoder_.forget();
    lastSource_.clear();
    tooSmallShown_ = false;
    if (layout_ && (!scaler_ || scaler_->outputWidth() != layout_->pixelWidth() ||
                    scaler_->outputHeight() != layout_->pixelHeight()))
        scaler_ = std::make_unique<AreaScaler>(screenWidth, screenHeight, layout_->pixelWidth(),
                                               layout_->pixelHeight());
}

// A write cut short by a stop request returns false with error 0, so writeError_ keeps real
// failures only.
bool TerminalScreen::writeFrame(const std::string& bytes) {
    if (bytes.empty()) return true;
    int error = 0;
    if (terminal_.writeAll(bytes, error)) return true;
    if (error != 0) writeError_ = error;
    return false;
}

bool TerminalScreen::present(const Frame& frame) {
    bool redrawAll = false;
    if (writeError_ != 0 || !terminal_.readyToDraw(redrawAll)) return false;
    // takeResize() is asked first so that its flag is cleared even when a redraw is due anyway;
    // otherwise the next frame would be redrawn whole again.
    if (terminal_.takeResize() || redrawAll || mustReadSize_) {
        mustReadSize_ = false;
        readSize();
    }
    output_.clear();
    if (!layout_) {
        // Shrunk below the picture's minimum mid-show: say so in the corner, play on unseen.
        if (!tooSmallShown_) {
            // Five columns get "too s"; a size that cannot be read counts as 0 columns and only
            // clears the screen.
            const auto columns =
                static_cast<std::size_t>(terminalSizeOf(terminal_.outputFd()).columns);
            output_ = "\x1b[0m\x1b[2J\x1b[H" + std::string("too small").substr(0, columns);
            tooSmallShown_ = true;
        }
        const bool written = writeFrame(output_);
        bytesPerFrame_.push_back(written ? output_.size() : 0);
        return false;
    }
    const std::span<const std::uint32_t> source(frame.rgb);
    // Only the output rows over changed source rows are scaled again.
    bool anyChanged = lastSource_.empty();
    for (int y = 0; y < screenHeight; ++y) {
        const auto row = source.begin() + y * screenWidth;
        // An empty lastSource_ marks every row changed and skips the comparison, which would read
        // past its end.
        changedRows_[static_cast<std::size_t>(y)] =
            lastSource_.empty() ||
            !std::equal(row, row + screenWidth, lastSource_.begin() + y * screenWidth);
        anyChanged = anyChanged || changedRows_[static_cast<std::size_t>(y)];
    }
    if (!anyChanged) {
        bytesPerFrame_.push_back(0);  // an unchanged picture: nothing to say
        return true;
    }
    scaler_->rescale(source, changedRows_, scaled_);
    encoder_.encode(*layout_, scaled_, output_);
    if (!writeFrame(output_)) {
        // Cut short: what is on the screen is no longer known.
        encoder_.forget();
        lastSource_.clear();
        return false;
    }
    // Stored only after the whole frame went out, so the next comparison is with what was really
    // drawn.
    lastSource_.assign(source.begin(), source.end());
    bytesPerFrame_.push_back(output_.size());
    return true;
}

bool TerminalScreen::pumpEvents(std::vector<LivePress>& presses) {
    if (terminal_.stopRequest() != StopRequest::none || writeError_ != 0) return false;
    bool redrawAll = false;
    // In the background the terminal belongs to someone else; reading would stop the process.
    if (!terminal_.readyToDraw(redrawAll)) return true;
    // readyToDraw() reports a redraw once; the flag carries it over to the next present().
    if (redrawAll) mustReadSize_ = true;
    std::uint8_t buffer[256];
    for (;;) {
        const ssize_t count = read(terminal_.inputFd(), buffer, sizeof buffer);
        if (count > 0) {
            keys_.feed(std::span(buffer, static_cast<std::size_t>(count)), clock_.now(), presses);
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        break;  // nothing more has arrived (VMIN 0), or the terminal is gone
    }
    keys_.expire(clock_.now(), presses);
    return true;
}

}  // namespace title1
