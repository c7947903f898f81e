// Trace recorders: JSON Lines of every record, and a tee to feed several recorders.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/trace.h"

namespace title1 {

// A JSON string literal of UTF-8 text.
std::string jsonString(std::string_view text);
// Emulated seconds with up to nine decimals, always with a decimal point ("0.0", "0.00505").
std::string jsonSeconds(EmuTime t);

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
