// The number model of the title program: counters and coordinates are single-precision floats,
// arithmetic within one expression is carried in x87 extended precision (64-bit mantissa), and
// values are rounded to single precision only when stored. Conversions to integers round to
// the nearest integer with halves going to the even neighbour.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace title1 {

using Single = float;
using Extended = long double;

static_assert(std::numeric_limits<Extended>::digits == 64,
              "expressions must be carried with a 64-bit mantissa (x87 extended precision)");
static_assert(FLT_EVAL_METHOD == 0,
              "single-precision stores must round, not keep excess precision");

// Rounds an expression's value to single precision, as a store into a variable does.
constexpr Single toSingle(Extended value) {
    return static_cast<Single>(value);
}

// Nearest integer, halves to the even neighbour; saturates far outside the 64-bit range so
// that an absurd argument still reaches the callee's range check instead of overflowing.
inline std::int64_t roundHalfEven(Extended value) {
    constexpr Extended limit = 9.0e18L;
    if (std::isnan(value)) return std::numeric_limits<std::int64_t>::min();
    if (value >= limit) return std::numeric_limits<std::int64_t>::max();
    if (value <= -limit) return std::numeric_limits<std::int64_t>::min();
    const Extended below = std::floor(value);
    const Extended fraction = value - below;
    auto result = static_cast<std::int64_t>(below);
    if (fraction > 0.5L || (fraction == 0.5L && result % 2 != 0)) ++result;
    return result;
}

// The integer part of a quotient: rounded down towards minus infinity.
inline std::int64_t floorToInteger(Extended value) {
    return static_cast<std::int64_t>(std::floor(value));
}

}  // namespace title1
