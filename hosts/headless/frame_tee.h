// Hands each frame to several sinks: a frame is rendered when any of them wants it, and each
// gets only the frames it asked for.
#pragma once

#include <vector>

#include "platform/frame.h"

namespace title1 {

class FrameTee final : public FrameSink {
  public:
    void add(FrameSink* sink) { sinks_.push_back({sink, false}); }
    bool empty() const { return sinks_.empty(); }

    bool wantsFrame(std::int64_t index, EmuTime completesAt) override {
        bool any = false;
        for (Entry& entry : sinks_) {
            entry.wants = entry.sink->wantsFrame(index, completesAt);
            any = any || entry.wants;
        }
        return any;
    }
    void frameCompleted(const Frame& frame) override {
        for (const Entry& entry : sinks_) {
            if (entry.wants) entry.sink->frameCompleted(frame);
        }
    }

  private:
    struct Entry {
        FrameSink* sink;
        bool wants;
    };
    std::vector<Entry> sinks_;
};

}  // namespace title1
