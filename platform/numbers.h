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

#if defined(__wasm__)
// WebAssembly has no x87: its long double is IEEE quadruple precision (113-bit mantissa). The
// program's expressions are sums and products of single-precision values and small integers,
// exact in either format, and a few quotients (by 2, 1.2, 1.5 and the delay divisors) that are
// rounded at once to a single or an integer and never lie within 2^-64 of a rounding boundary;
// so both formats give the same results. The web build's trace test holds it to the native one.
static_assert(std::numeric_limits<Extended>::digits == 113,
              "expressions must be carried with at least the 64-bit mantissa of x87 extended "
              "precision");
#else
static_assert(std::numeric_limits<Extended>::digits == 64,
              "expressions must be carried with a 64-bit mantissa (x87 extended precision)");
#endif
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
    // The floating-point environment stays at its default, round to nearest with ties to
    // even, which is exactly this rounding; llrint uses it directly, without the slow x87
    // control-word switches that floor and a truncating cast need.
    return std::llrint(value);
}

// The integer part of a quotient: rounded down towards minus infinity.
inline std::int64_t floorToInteger(Extended value) {
    return static_cast<std::int64_t>(std::floor(value));
}

}  // namespace title1
