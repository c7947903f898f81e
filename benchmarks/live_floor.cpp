// The floor of every live host: the shared live loop (pacer, frame boundaries, the virtual PC in
// real time, --stats figures) with a screen that shows nothing and takes no keys. What a host
// costs above it is the cost of its showing; the pacing it gets is the best this machine gives.
//
//   live_floor
//
// Prints the run's figures as `title1-capture --window --stats` does, one JSON object.
#include <iostream>

#include "hosts/live/live_session.h"
#include "hosts/live/live_stats.h"
#include "hosts/live/wall_clock.h"

namespace {

class NoScreen final : public title1::LiveScreen {
  public:
    bool present(const title1::Frame&) override { return true; }
    bool pumpEvents(std::vector<title1::LivePress>&) override { return true; }
};

}  // namespace

int main() {
    NoScreen screen;
    title1::SteadyWallClock clock;
    const title1::LiveRunResult result = title1::playLive({}, screen, clock);
    std::cout << title1::statsJson(result.stats) << "\n";
    return result.run.exitStatus;
}
