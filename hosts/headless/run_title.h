// Runs the title on a fresh virtual PC, flat out, with no wall-clock waits: the headless host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hosts/exit_status.h"
#include "platform/virtual_pc.h"

namespace title1 {

struct RunOptions {
    CostTable costs = periodMachine;
    std::vector<ScriptedKey> keys;
    TraceSink* trace = nullptr;
    FrameSink* frames = nullptr;
};

struct RunResult {
    int exitStatus = 0;
    std::optional<std::string> error;  // the message the program ended with, if it failed
    Single loopsPerSecond = 0;
    EmuTime duration = 0;  // emulated time at the end
    std::int64_t frames = 0;
    std::int64_t polls = 0;
};

RunResult runTitle(const RunOptions& options);
// The same on a virtual PC the caller made with options.costs, so that it can be looked at after
// the run, or after an exception a sink threw out of it.
RunResult runTitleOn(VirtualPc& pc, const RunOptions& options);

}  // namespace title1
