// Scripted key presses and emulated instants as the capture tool's command line writes them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/virtual_pc.h"

namespace title1 {

// A plain non-negative decimal number of seconds ("2", "3.25", ".5", "5.", "2.6560010000000003"),
// rounded to the nearest nanosecond, at most 100,000 s. Empty on anything else (signs,
// exponents, spaces, a lone ".").
std::optional<EmuTime> parseSeconds(std::string_view text);

// NAME[+MOD...]@SECONDS: a name (esc, enter, space, kp-enter) or a scan code 0-255, modifiers
// held (shift, ctrl, alt, numlock, capslock, scrolllock), names in any letter case. Throws
// std::invalid_argument with a one-line message naming what is wrong and the form expected.
ScriptedKey parseKeySpec(std::string_view spec);

}  // namespace title1
