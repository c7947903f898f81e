// The summary of a run: the phases with their emulated start and end, the frames, the duration
// and the exit status, as one JSON object.
#pragma once

#include <string>
#include <vector>

#include "hosts/headless/run_title.h"
#include "platform/trace.h"

namespace title1 {

class PhaseLog : public TraceSink {
  public:
    struct Entry {
        std::string name;
        EmuTime start = 0;
    };
    void record(const TraceRecord& record) override;
    const std::vector<Entry>& phases() const { return phases_; }

  private:
    std::vector<Entry> phases_;
};

// A phase ends where the next one starts; the last one where the run ends.
std::string summaryJson(const PhaseLog& log, const RunResult& result);

}  // namespace title1
