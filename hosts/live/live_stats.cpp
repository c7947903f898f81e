/*
 * Turns the raw figures of a live run into JSON fields, reducing the per-frame lateness to a
 * median, a 99th percentile and a maximum while listing the key latencies one by one.
 */
#include "hosts/live/live_stats.h"

#include <algorithm>
#include <cmath>

namespace title1 {
namespace {

double ms(WallNs ns) {
    return static_cast<double>(ns) / 1e6;
}

// The nearest-rank percentile of a sorted list.
WallNs percentile(const std::vector<WallNs>& sorted, double p) {
    if (sorted.empty()) return 0;
    // With 5 values the 50th percentile has rank ceil(2.5) = 3, so index 2. The clamp keeps the
    // rank between 1 and the size before 1 is taken off for the index.
    const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * sorted.size()));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

}  // namespace

void writeStatsFields(JsonWriter& json, const LiveStats& stats) {
    const double emulatedNs = static_cast<double>(toWholeNs(stats.emulated));
    // A wall time of 10.1 s for 10 s emulated gives 0.01; a run with no emulated time gives 0
    // instead of dividing by zero.
    const double pacingError =
        emulatedNs > 0 ? (static_cast<double>(stats.wall) - emulatedNs) / emulatedNs : 0.0;
    // Sorted in a copy, as percentile needs ascending order and stats is const.
    std::vector<WallNs> lateness = stats.releaseLateness;
    std::sort(lateness.begin(), lateness.end());

    json.field("pacingError", pacingError).key("cpuOverWall");
    if (stats.cpu >= 0 && stats.wall > 0) {
        json.value(static_cast<double>(stats.cpu) / static_cast<double>(stats.wall));
    } else {
        json.null();
    }
    json.field("framesPresented", stats.framesPresented)
        .field("framesSkipped", stats.framesSkipped)
        .field("anchorMoves", stats.anchorMoves)
        .field("anchorShiftMs", ms(stats.anchorShift));
    json.key("releaseJitterMs")
        .beginObject()
        .field("median", ms(percentile(lateness, 50)))
        .field("p99", ms(percentile(lateness, 99)))
        .field("max", ms(lateness.empty() ? 0 : lateness.back()))
        .endObject();
    json.key("keyLatencyMs").beginArray();
    for (const WallNs latency : stats.keyLatency) json.value(ms(latency));
    json.endArray();
}

std::string statsJson(const LiveStats& stats) {
    JsonWriter json;
    json.beginObject();
    writeStatsFields(json, stats);
    return json.endObject().take();
}

}  // namespace title1
