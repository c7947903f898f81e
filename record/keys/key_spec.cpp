// Seconds and --key arguments as people and scripts write them on the command line. A time
// is a plain decimal: "2", "2.5", ".5", "5." and the long tails float printers give
// ("2.6560010000000003"), rounded to the nearest nanosecond, halves up. Names of keys and
// modifiers are matched in any letter case.
#include "record/keys/key_spec.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

namespace title1 {
namespace {

constexpr std::int64_t nsPerSecond = 1'000'000'000;
// In nanoseconds this is 10^14, well within 64 bits.
constexpr std::int64_t maxSeconds = 100'000;

struct Name {
    std::string_view name;
    std::uint8_t value;
};

// parseKeySpec() knows kp-enter by its position, the fourth, so the order matters.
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

constexpr std::string_view keyHint = "expected esc, enter, space, kp-enter or a scan code 0-255";
constexpr std::string_view modifierHint =
    "expected shift, ctrl, alt, numlock, capslock or scrolllock";
constexpr std::string_view secondsHint = "expected seconds, like 2.5 (at most 100000)";

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// True for empty text, which lets "5." and ".5" through; callers for whom empty is wrong test for
// it themselves.
bool allDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), isDigit);
}

char lowerCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerCase(x) == lowerCase(y);
           });
}

// Returns the table's own entry, so a caller can tell entries of equal value apart by address;
// null when no name matches.
template <std::size_t N>
const Name* find(const std::array<Name, N>& names, std::string_view name) {
    for (const Name& n : names) {
        if (sameIgnoringCase(n.name, name)) return &n;
    }
    return nullptr;
}

std::string quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

}  // namespace

std::optional<EmuTime> parseSeconds(std::string_view text) {
    const auto dot = text.find('.');
    std::string_view whole = text.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? "" : text.substr(dot + 1);
    if (whole.empty() && fraction.empty()) return {};  // "" or "."
    if (!allDigits(whole) || !allDigits(fraction)) return {};
    // With nothing but zeros the search gives npos, and min() then removes the whole text, leaving
    // 0 seconds.
    whole.remove_prefix(std::min(whole.find_first_not_of('0'), whole.size()));
    // Six digits are enough for the limit of 100000 and keep the sums below from overflowing,
    // however long the input; leading zeros do not count towards them.
    if (whole.size() > 6) return {};

    std::int64_t seconds = 0;
    for (char c : whole) seconds = seconds * 10 + (c - '0');
    std::int64_t ns = 0;
    // Reads exactly nine digits, filling up with zeros: "5" becomes 500000000.
    for (std::size_t i = 0; i < 9; ++i)
        ns = ns * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
    // The tenth digit alone decides. "0.9999999995" makes ns 1,000,000,000, which the sum below
    // carries into a full second.
    if (fraction.size() > 9 && fraction[9] >= '5') ++ns;  // the nearest nanosecond, halves up

    const std::int64_t total = seconds * nsPerSecond + ns;
    // Compared after rounding, so "100000.0000000004" is still accepted as the limit itself.
    if (total > maxSeconds * nsPerSecond) return {};
    return nanoseconds(total);
}

ScriptedKey parseKeySpec(std::string_view spec) {
    // The last '@' splits the text, so an earlier one stays in the name and is refused there. The
    // time is parsed first: when both halves are bad, the message is about the time.
    const auto at = spec.rfind('@');
    if (at == std::string_view::npos) {
        throw std::invalid_argument("expected NAME[+MOD...]@SECONDS, like esc@2.5");
    }
    const std::string_view timeText = spec.substr(at + 1);
    const auto time = parseSeconds(timeText);
    if (!time) {
        throw std::invalid_argument("bad time " + quoted(timeText) + ": " +
                                    std::string(secondsHint));
    }

    // The name, then each modifier, separated by '+'.
    std::vector<std::string_view> parts;
    std::string_view rest = spec.substr(0, at);
    // Empty parts are kept, so "esc+@2" fails as an unknown modifier '' instead of passing as
    // plain esc.
    for (auto plus = rest.find('+'); plus != std::string_view::npos; plus = rest.find('+')) {
        parts.push_back(rest.substr(0, plus));
        rest = rest.substr(plus + 1);
    }
    // Added even when empty, so parts.front() always exists.
    parts.push_back(rest);

    ScriptedKey key{*time, {}};
    const std::string_view name = parts.front();
    if (const Name* known = find(keyNames, name)) {
        key.press.scan = known->value;
        // Enter and kp-enter share a scan code; only the entry's address tells them apart.
        if (known == &keyNames[3]) key.press.shift |= shift::extended;
    } else {
        // Leading zeros are dropped before the length is checked: "0028" is scan code 28, and
        // "000" leaves no digits and is 0.
        const auto digits = name.substr(std::min(name.find_first_not_of('0'), name.size()));
        unsigned value = 0;
        // Runs before the name is known to be digits. Letters give a meaningless value, which the
        // test below discards; four digits at most keep a numeric one small.
        for (char c : digits.substr(0, 4)) value = value * 10 + static_cast<unsigned>(c - '0');
        if (name.empty() || !allDigits(name) || digits.size() > 3 || value > 255) {
            throw std::invalid_argument("unknown key " + quoted(name) + ": " +
                                        std::string(keyHint));
        }
        key.press.scan = static_cast<std::uint8_t>(value);
    }
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const Name* modifier = find(modifierNames, parts[i]);
        if (!modifier) {
            throw std::invalid_argument("unknown modifier " + quoted(parts[i]) + ": " +
                                        std::string(modifierHint));
        }
        // Modifiers are combined by OR, so naming one twice changes nothing, and kp-enter keeps
        // its extended flag.
        key.press.shift |= modifier->value;
    }
    return key;
}

}  // namespace title1
