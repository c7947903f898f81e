// The figures of a live run as the one JSON object that --stats prints.
#pragma once

#include <string>

#include "hosts/live/live_session.h"

namespace title1 {

// {"pacingError", "cpuOverWall", "framesPresented", "framesSkipped", "anchorMoves",
//  "releaseJitterMs": {"median", "p99", "max"}, "keyLatencyMs": [...]}; times in milliseconds.
// pacingError is (wall - emulated) / emulated over the whole run; cpuOverWall is null where the
// host cannot measure CPU time.
std::string statsJson(const LiveStats& stats);

}  // namespace title1
