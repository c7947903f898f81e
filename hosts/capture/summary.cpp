/*
 * Collects phase starts from the trace as the run goes, then formats them with the run's result as
 * JSON. Only starts are stored; ends are worked out when the summary is made, so that must wait
 * until the run is over.
 */
#include "hosts/capture/summary.h"

#include "hosts/capture/trace_writer.h"

namespace title1 {

void PhaseLog::record(const TraceRecord& record) {
    if (record.op != "phase") return;
    for (const auto& [key, value] : record.fields) {
        if (key == "name") phases_.push_back({std::get<std::string>(value), record.at});
    }
}

std::string summaryJson(const PhaseLog& log, const RunResult& result) {
    std::string json =
        "{\"loopsPerSecond\": " + std::to_string(static_cast<std::int64_t>(result.loopsPerSecond)) +
        ", \"phases\": [";
    const auto& phases = log.phases();
    for (std::size_t i = 0; i < phases.size(); ++i) {
        // With phases starting at 0 s and 2 s in a 5 s run, the ends are 2.0 and 5.0.
        const EmuTime end = i + 1 < phases.size() ? phases[i + 1].start : result.duration;
        json += (i ? ", " : "") + std::string("{\"name\": ") + jsonString(phases[i].name) +
                ", \"start\": " + jsonSeconds(phases[i].start) + ", \"end\": " + jsonSeconds(end) +
                "}";
    }
    json += "], \"frames\": " + std::to_string(result.frames) +
            ", \"duration\": " + jsonSeconds(result.duration) +
            ", \"exit\": " + std::to_string(result.exitStatus) + "}";
    return json;
}

}  // namespace title1
