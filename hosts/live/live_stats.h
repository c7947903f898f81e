// The figures of a live run as the one JSON object that --stats prints.
#pragma once

#include <string>

#include "hosts/live/live_session.h"
#include "record/json/json_writer.h"

namespace title1 {

// The fields of the --stats object, for a host that adds its own after them:
// "pacingError", "cpuOverWall", "framesPresented", "framesSkipped", "anchorMoves", "anchorShiftMs",
// "releaseJitterMs": {"median", "p99", "max"}, "keyLatencyMs": [...]; times in milliseconds.
// pacingError is (wall - emulated) / emulated over the whole run; cpuOverWall is null where the
// host cannot measure CPU time.
void writeStatsFields(JsonWriter& json, const LiveStats& stats);

// The whole object, with those fields only.
std::string statsJson(const LiveStats& stats);

}  // namespace title1
