/*
 * Collects the phase starts from the trace as they arrive, and works out each phase's end only
 * when the JSON is written, since the log holds no ends.
 */
#include "record/trace/summary.h"

#include "record/json/json_writer.h"

namespace title1 {

void PhaseLog::record(const TraceRecord& record) {
    if (record.op != "phase") return;
    for (const auto& [key, value] : record.fields) {
        // std::get throws std::bad_variant_access if the name is not held as a string.
        if (key == "name") phases_.push_back({std::get<std::string>(value), record.at});
    }
}

std::string summaryJson(const PhaseLog& log, const RunFigures& run) {
    JsonWriter json;
    json.beginObject().field("loopsPerSecond", run.loopsPerSecond).key("phases").beginArray();
    const auto& phases = log.phases();
    for (std::size_t i = 0; i < phases.size(); ++i) {
        // With starts at 0 and 4 and a duration of 10, the phases end at 4 and 10.
        const EmuTime end = i + 1 < phases.size() ? phases[i + 1].start : run.duration;
        json.beginObject().field("name", phases[i].name);
        json.key("start").seconds(phases[i].start).key("end").seconds(end).endObject();
    }
    json.endArray().field("frames", run.frames).key("duration").seconds(run.duration);
    json.field("exit", run.exitStatus).endObject();
    return json.take();
}

}  // namespace title1
