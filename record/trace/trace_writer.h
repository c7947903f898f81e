// Trace recorders: JSON Lines of every record, and a tee to feed several recorders.
#pragma once

#include <ostream>
#include <vector>

#include "platform/trace.h"

namespace title1 {

// One object per line: "op", "t" (whole emulated ns), "polls", then the record's fields.
class JsonLinesTrace : public TraceSink {
  public:
    explicit JsonLinesTrace(std::ostream& out) : out_(out) {}
    void record(const TraceRecord& record) override;

  private:
    std::ostream& out_;
};

class TraceTee : public TraceSink {
  public:
    void add(TraceSink* sink) { sinks_.push_back(sink); }
    void record(const TraceRecord& record) override {
        for (TraceSink* sink : sinks_) sink->record(record);
    }

  private:
    std::vector<TraceSink*> sinks_;
};

}  // namespace title1
