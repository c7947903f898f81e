#include "hosts/capture/key_spec.h"

#include <array>
#include <charconv>
#include <stdexcept>
#include <vector>

namespace title1 {
namespace {

struct Name {
    std::string_view name;
    std::uint8_t value;
};

constexpr std::array<Name, 4> keyNames = {{
    {"esc", scan::esc},
    {"enter", scan::enter},
    {"space", scan::space},
    {"kp-enter", scan::enter},  // with the extended flag
}};

constexpr std::array<Name, 6> modifierNames = {{
    {"shift", shift::leftShift},
    {"ctrl", shift::ctrl},
    {"alt", shift::alt},
    {"numlock", shift::numLock},
    {"capslock", shift::capsLock},
    {"scrolllock", shift::scrollLock},
}};

// Empty text is refused too, so "2." is not a time; a sign is refused before from_chars could
// accept a minus.
bool allDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

template <std::size_t N>
const Name* find(const std::array<Name, N>& names, std::string_view name) {
    for (const Name& n : names) {
        if (n.name == name) return &n;
    }
    return nullptr;
}

}  // namespace

std::optional<EmuTime> parseSeconds(std::string_view text) {
    const auto dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? "" : text.substr(dot + 1);
    if (!allDigits(whole) || (dot != std::string_view::npos && !allDigits(fraction))) return {};
    // Six digits cannot overflow the parse, and a tenth decimal is refused rather than rounded.
    if (whole.size() > 6 || fraction.size() > 9) return {};
    std::int64_t seconds = 0, ns = 0;
    std::from_chars(whole.data(), whole.data() + whole.size(), seconds);
    // Pads the fraction on the right to nine digits: "5" becomes 500000000 ns, so "2.5" gives
    // 2500000000 ns in all.
    for (std::size_t i = 0; i < 9; ++i)
        ns = ns * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
    // Six digits reach 999999, so the limit needs its own test: 100000 passes, 100000.000000001
    // does not.
    if (seconds > 100'000 || (seconds == 100'000 && ns > 0)) return {};
    return nanoseconds(seconds * 1'000'000'000 + ns);
}

ScriptedKey parseKeySpec(std::string_view spec) {
    const auto at = spec.rfind('@');
    if (at == std::string_view::npos) throw std::invalid_argument("expected NAME[+MOD...]@SECONDS");
    const auto time = parseSeconds(spec.substr(at + 1));
    if (!time) throw std::invalid_argument("bad time '" + std::string(spec.substr(at + 1)) + "'");

    // The name, then each modifier, separated by '+'.
    std::vector<std::string_view> parts;
    std::string_view rest = spec.substr(0, at);
    for (auto plus = rest.find('+'); plus != std::string_view::npos; plus = rest.find('+')) {
        parts.push_back(rest.substr(0, plus));
        rest = rest.substr(plus + 1);
    }
    // Pushed even when empty, so parts.front() exists for "@2", which then fails as an unknown
    // key.
    parts.push_back(rest);

    ScriptedKey key{*time, {}};
    const std::string_view name = parts.front();
    if (const Name* known = find(keyNames, name)) {
        key.press.scan = known->value;
        if (name == "kp-enter") key.press.shift |= shift::extended;
    } else {
        // 256 stands for no valid code: text that is not a short number keeps it and fails the
        // same range test as "300".
        unsigned value = 256;
        if (allDigits(name) && name.size() <= 3) {
            std::from_chars(name.data(), name.data() + name.size(), value);
        }
        if (value > 255) throw std::invalid_argument("unknown key '" + std::string(name) + "'");
        key.press.scan = static_cast<std::uint8_t>(value);
    }
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const Name* modifier = find(modifierNames, parts[i]);
        if (!modifier)
            throw std::invalid_argument("unknown modifier '" + std::string(parts[i]) + "'");
        key.press.shift |= modifier->value;
    }
    return key;
}

}  // namespace title1
