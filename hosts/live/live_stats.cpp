#include "hosts/live/live_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace title1 {
namespace {

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

double ms(WallNs ns) {
    return static_cast<double>(ns) / 1e6;
}

// The nearest-rank percentile of a sorted list.
WallNs percentile(const std::vector<WallNs>& sorted, double p) {
    if (sorted.empty()) return 0;
    const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * sorted.size()));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

}  // namespace

std::string statsJson(const LiveStats& stats) {
    const double emulatedNs = static_cast<double>(toWholeNs(stats.emulated));
    const double pacingError =
        emulatedNs > 0 ? (static_cast<double>(stats.wall) - emulatedNs) / emulatedNs : 0.0;
    std::vector<WallNs> lateness = stats.releaseLateness;
    std::sort(lateness.begin(), lateness.end());

    std::string json = "{\"pacingError\":" + number(pacingError) + ",\"cpuOverWall\":";
    json += stats.cpu >= 0 && stats.wall > 0
                ? number(static_cast<double>(stats.cpu) / static_cast<double>(stats.wall))
                : "null";
    json += ",\"framesPresented\":" + std::to_string(stats.framesPresented);
    json += ",\"framesSkipped\":" + std::to_string(stats.framesSkipped);
    json += ",\"anchorMoves\":" + std::to_string(stats.anchorMoves);
    json += ",\"releaseJitterMs\":{\"median\":" + number(ms(percentile(lateness, 50)));
    json += ",\"p99\":" + number(ms(percentile(lateness, 99)));
    json += ",\"max\":" + number(ms(lateness.empty() ? 0 : lateness.back())) + "}";
    json += ",\"keyLatencyMs\":[";
    for (std::size_t i = 0; i < stats.keyLatency.size(); ++i) {
        if (i > 0) json += ",";
        json += number(ms(stats.keyLatency[i]));
    }
    return json + "]}";
}

}  // namespace title1
