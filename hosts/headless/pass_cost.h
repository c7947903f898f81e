// The pass cost that makes the speed calibration count exactly a given number of passes.
#pragma once

#include <cstdint>

#include "platform/costs.h"

namespace title1 {

constexpr std::int64_t maxLoopsPerSecond = 1'000'000;

// The cost table with only the pass (poll) cost changed so that the calibration measures
// loopsPerSecond (0 to 1,000,000; a million means the counting loop runs out).
CostTable costsForLoopsPerSecond(std::int64_t loopsPerSecond,
                                 const CostTable& base = periodMachine);

}  // namespace title1
