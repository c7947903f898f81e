// Which live host title1 plays on. By default a window when a display opens, else the terminal
// when standard input and output are one; TITLE1_HOST=window or TITLE1_HOST=terminal forces one,
// for a display that is there but slow, or a terminal wanted on purpose.
#pragma once

#include <optional>
#include <string_view>

namespace title1 {

enum class HostChoice { automatic, window, terminal };

constexpr std::string_view hostChoiceVariable = "TITLE1_HOST";

// The choice a value of TITLE1_HOST makes; unset or empty is automatic, anything else but
// "window" or "terminal" is no choice at all.
constexpr std::optional<HostChoice> hostChoiceFrom(const char* value) {
    if (value == nullptr || *value == '\0') return HostChoice::automatic;
    const std::string_view text = value;
    if (text == "window") return HostChoice::window;
    if (text == "terminal") return HostChoice::terminal;
    return std::nullopt;
}

}  // namespace title1
