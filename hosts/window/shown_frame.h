// The frame on the window's screen, kept to tell which rows of the next frame need drawing and to
// be saved by the screenshot key. Rows are told apart by their attributes when both frames were
// scanned with one and the same palette (a quarter of the bytes of their colours), else by their
// colours; taking in the next frame copies only what changed.
#pragma once

#include <memory>

#include "platform/frame.h"

namespace title1 {

class ShownFrame {
  public:
    // Source rows [first, end).
    struct Rows {
        int first = 0;
        int end = 0;
        bool empty() const { return end <= first; }
        friend bool operator==(const Rows&, const Rows&) = default;
    };

    // The rows whose colours differ between `frame` and the frame on screen; every row when
    // there is none.
    Rows changedRows(const Frame& frame) const;

    // `frame` is on screen now; `changed` is what changedRows(frame) said.
    void take(const Frame& frame, Rows changed);
    // Nothing known to be on screen.
    void forget() { known_ = false; }

    // The frame on screen, or nullptr.
    const Frame* frame() const { return known_ ? frame_.get() : nullptr; }

  private:
    bool samePaletteThroughout(const Frame& frame) const;
    std::unique_ptr<Frame> frame_;
    bool known_ = false;
};

}  // namespace title1
