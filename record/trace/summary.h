// The summary of a run: the phases with their emulated start and end, the frames, the duration
// and the exit status, as one JSON object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// What the summary tells of the run besides its phases.
struct RunFigures {
    std::int64_t loopsPerSecond = 0;
    std::int64_t frames = 0;
    EmuTime duration = 0;  // emulated time at the end
    int exitStatus = 0;
};

// {"loopsPerSecond", "phases": [{"name", "start", "end"}...], "frames", "duration", "exit"}, in
// emulated seconds. A phase ends where the next one starts; the last one where the run ends.
std::string summaryJson(const PhaseLog& log, const RunFigures& run);

}  // namespace title1
