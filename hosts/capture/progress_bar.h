// A progress line on standard error while a recording runs: emulated seconds done of the
// run's expected length and what has been written so far. It sees every frame boundary as a sink
// that wants no frame, so it costs no rendering. Only for a terminal; scripts and logs get
// nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "platform/frame.h"

namespace title1 {

class ProgressBar : public FrameSink {
  public:
    // written says what has been written so far ("GIF 120 frames").
    ProgressBar(std::ostream& out, EmuTime expectedDuration, std::function<std::string()> written);

    bool wantsFrame(std::int64_t index, EmuTime completesAt) override;
    void frameCompleted(const Frame&) override {}

    // Removes the line, leaving the terminal as it was.
    void clear();

  private:
    void draw(EmuTime done);

    std::ostream& out_;
    EmuTime expected_;
    std::function<std::string()> written_;
    bool drawn_ = false;
};

}  // namespace title1
