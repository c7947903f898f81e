/*
 * Turns a finished run's figures into JSON, and words the message for a device with no room for
 * the picture. The run's own statistics come first, when there was a live run, and the output
 * figures follow in the same object.
 */
#include "hosts/terminal/screen/terminal_play.h"

#include <algorithm>

#include "hosts/live/live_stats.h"

namespace title1 {

std::string terminalStatsJson(const TerminalPlay& play) {
    // Sorted in a copy, so that the median and the maximum can be read by position. Frames that
    // wrote nothing count as 0: for 0, 0, 10 and 900 the median is the lower middle one, 0, and
    // the mean 227.5.
    std::vector<std::size_t> bytes = play.bytesPerFrame;
    std::sort(bytes.begin(), bytes.end());
    double total = 0;
    for (std::size_t count : bytes) total += static_cast<double>(count);
    // Wall time is in nanoseconds; without a live run it stays 0, and the rate below is given as 0
    // instead of dividing by it.
    const double seconds = play.live ? static_cast<double>(play.live->stats.wall) / 1e9 : 0;
    JsonWriter json;
    json.beginObject();
    if (play.live) writeStatsFields(json, play.live->stats);
    json.key("bytesPerFrame")
        .beginObject()
        .field("median", bytes.empty() ? 0 : bytes[(bytes.size() - 1) / 2])
        .field("mean", bytes.empty() ? 0.0 : total / static_cast<double>(bytes.size()))
        .field("max", bytes.empty() ? 0 : bytes.back())
        .endObject();
    json.field("bytesWritten", play.bytesWritten)
        .field("bytesPerSecond",
               seconds > 0 ? static_cast<double>(play.bytesWritten) / seconds : 0.0)
        .field("picturesDropped", play.picturesDropped);
    if (!play.colours.empty()) json.field("colours", play.colours);
    if (!play.graphics.empty()) json.field("graphics", play.graphics);
    return json.endObject().take();
}

std::optional<std::string> tooSmallFor(TerminalSize size, std::string_view device) {
    if (layoutFor(size)) return std::nullopt;
    return "the " + std::string(device) + " is too small: " + std::to_string(size.columns) + "x" +
           std::to_string(size.rows) + " found, at least " +
           std::to_string(minimumTerminalSize.columns) + "x" +
           std::to_string(minimumTerminalSize.rows) + " needed";
}

}  // namespace title1
