/*
 * Draws a one-line bar that overwrites itself, driven by the question asked at each frame
 * boundary. The answer is no every time; the redraw is a side effect of being asked. A flag
 * remembers whether a line is on screen, so that clearing prints nothing when there is none.
 */
#include "hosts/capture/progress_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace title1 {
namespace {

constexpr int barWidth = 30;
constexpr std::int64_t framesPerRedraw = 7;  // about ten a second of emulated time

}  // namespace

// At least 1, since draw() divides by it.
ProgressBar::ProgressBar(std::ostream& out, EmuTime expectedDuration,
                         std::function<std::string()> written)
    : out_(out), expected_(std::max<EmuTime>(expectedDuration, 1)), written_(std::move(written)) {}

bool ProgressBar::wantsFrame(std::int64_t index, EmuTime completesAt) {
    if (index % framesPerRedraw == 0) draw(completesAt);
    return false;
}

void ProgressBar::draw(EmuTime done) {
    // A run past its expected length stays at a full bar; halfway gives lround(0.5 * 30) = 15
    // filled cells and 15 dots.
    const double fraction = std::clamp(static_cast<double>(done) / expected_, 0.0, 1.0);
    const auto filled = static_cast<int>(std::lround(fraction * barWidth));
    char line[120];
    std::snprintf(line, sizeof line, "\rrecording [%s%s] %.2f of %.2f s",
                  std::string(filled, '#').c_str(), std::string(barWidth - filled, '.').c_str(),
                  toSeconds(std::min(done, expected_)), toSeconds(expected_));
    out_ << line << ", " << written_() << "\x1b[K" << std::flush;
    drawn_ = true;
}

void ProgressBar::clear() {
    if (drawn_) out_ << "\r\x1b[K" << std::flush;
    drawn_ = false;
}

}  // namespace title1
