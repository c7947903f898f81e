#include "hosts/terminal/detect/capabilities.h"

#include <algorithm>

namespace title1 {
namespace {

constexpr int screenTerminalId = 83;      // 'S', GNU screen's answer to CSI > c
constexpr int screenVersionFive = 50000;  // its version as 4.09.00 is 40900
constexpr int firstVt220Level = 62;       // primary attributes of a VT220 or later
constexpr int sixelAttribute = 4;
constexpr int tmuxTerminalId = 84;  // 'T'

// A capability string without its padding ("$<5>", "$<2*/>"), which is for real serial lines.
std::string withoutPadding(std::string text) {
    for (std::size_t at = text.find("$<"); at != std::string::npos; at = text.find("$<", at)) {
        const std::size_t end = text.find('>', at);
        if (end == std::string::npos) break;
        text.erase(at, end - at + 1);
    }
    return text;
}

std::string capability(const TerminfoEntry& entry, std::string_view name) {
    return withoutPadding(entry.string(name).value_or(""));
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

ColourDepth fromTerminfo(const TerminfoEntry* entry) {
    if (entry == nullptr) return ColourDepth::palette256;
    const int colours = entry->number("colors").value_or(0);
    if (colours >= 256) return ColourDepth::palette256;
    if (colours >= 88) return ColourDepth::palette88;
    if (colours >= 16) return ColourDepth::basic16;
    if (colours >= 8 || entry->string("setaf") || entry->string("setf")) return ColourDepth::basic8;
    return ColourDepth::monochrome;
}

bool atLeastVt220(const TerminalReplies& replies) {
    return replies.primaryAttributes && !replies.primaryAttributes->empty() &&
           replies.primaryAttributes->front() >= firstVt220Level;
}

bool claimsDirectColour(const TerminalEnvironment& environment, const TerminfoEntry* entry) {
    if (environment.colorterm == "truecolor" || environment.colorterm == "24bit") return true;
    return entry != nullptr && (entry->flag("RGB") || entry->flag("Tc") ||
                                entry->number("colors").value_or(0) >= 1 << 24);
}

}  // namespace

std::string_view graphicsName(Graphics graphics) {
    switch (graphics) {
        case Graphics::kitty:
            return "kitty";
        case Graphics::sixel:
            return "sixel";
        case Graphics::halfBlocks:
            return "blocks";
        case Graphics::spaces:
            return "spaces";
    }
    return "";
}

std::optional<std::string> forcedChoiceError(const TerminalEnvironment& environment) {
    if (environment.forcedColours && !environment.forcedColours->empty() &&
        !colourDepthNamed(*environment.forcedColours))
        return "TITLE1_COLOURS='" + *environment.forcedColours +
               "' is not a colour level; use 24bit, 256, 88, 16, 8 or mono, or leave it unset";
    if (environment.forcedGraphics && !environment.forcedGraphics->empty() &&
        *environment.forcedGraphics != "kitty" && *environment.forcedGraphics != "sixel" &&
        *environment.forcedGraphics != "blocks")
        return "TITLE1_GRAPHICS='" + *environment.forcedGraphics +
               "' is not a way of drawing; use kitty, sixel or blocks, or leave it unset";
    return std::nullopt;
}

// The picture fills the screen, margins included: it is cleared (in the default colours) and the
// cursor put home, so that a terminal without an alternate screen (the Linux console, a VT100,
// mosh, whatever its entry says) is left clean; where there is one, this clears only it.
constexpr std::string_view clearScreen = "\x1b[0m\x1b[H\x1b[J";

ScreenModes screenModesFor(const TerminfoEntry* entry) {
    ScreenModes modes;
    if (entry == nullptr) {
        // Alternate screen (saving the cursor), cursor hidden, no automatic wrap; and back.
        modes.enter = "\x1b[?1049h\x1b[?25l\x1b[?7l";
        modes.leave = std::string(clearScreen) + "\x1b[?7h\x1b[?25h\x1b[?1049l";
        return modes;
    }
    const std::string noWrap = capability(*entry, "rmam");
    modes.enter = capability(*entry, "smcup") + capability(*entry, "civis") + noWrap;
    modes.leave = std::string(clearScreen) + (noWrap.empty() ? "" : capability(*entry, "smam")) +
                  capability(*entry, "cnorm") + capability(*entry, "rmcup");
    // Writing the last cell scrolls a terminal that wraps at once; one whose cursor waits at
    // the margin (xenl), or that does not wrap at all, keeps it.
    modes.lastCellWritable = !noWrap.empty() || !entry->flag("am") || entry->flag("xenl");
    return modes;
}

bool isOldScreen(const TerminalEnvironment& environment, const TerminalReplies& replies) {
    if (replies.secondaryAttributes && !replies.secondaryAttributes->empty()) {
        const std::vector<int>& reply = *replies.secondaryAttributes;
        return reply[0] == screenTerminalId && (reply.size() < 2 || reply[1] < screenVersionFive);
    }
    // No answer: the environment says whether screen runs the session, and not which version.
    return environment.insideScreen && startsWith(environment.term, "screen");
}

ColourDepth colourDepthFor(const TerminalEnvironment& environment, const TerminfoEntry* entry,
                           const TerminalReplies& replies) {
    if (environment.forcedColours)
        if (const auto forced = colourDepthNamed(*environment.forcedColours)) return *forced;
    const ColourDepth listed = fromTerminfo(entry);
    // An entry without colours was chosen for a terminal that shows none.
    if (listed == ColourDepth::monochrome || isOldScreen(environment, replies)) return listed;
    if (claimsDirectColour(environment, entry) || replies.directColour)
        return ColourDepth::trueColour;
    if (replies.paletteColour) return ColourDepth::palette256;
    return listed;
}

bool worthAskingForDirectColour(const TerminalEnvironment& environment, const TerminfoEntry* entry,
                                const TerminalReplies& replies) {
    if (environment.forcedColours && colourDepthNamed(*environment.forcedColours)) return false;
    const ColourDepth depth = colourDepthFor(environment, entry, replies);
    if (depth == ColourDepth::trueColour || depth == ColourDepth::monochrome) return false;
    if (isOldScreen(environment, replies)) return false;
    return atLeastVt220(replies);
}

bool worthAskingForGraphicsProtocol(const TerminalEnvironment& environment,
                                    const TerminalReplies& replies) {
    if (environment.forcedGraphics && !environment.forcedGraphics->empty()) return false;
    if (environment.insideScreen || startsWith(environment.term, "screen") ||
        startsWith(environment.term, "tmux"))
        return false;
    if (replies.secondaryAttributes && !replies.secondaryAttributes->empty() &&
        (replies.secondaryAttributes->front() == screenTerminalId ||
         replies.secondaryAttributes->front() == tmuxTerminalId))
        return false;
    return atLeastVt220(replies);
}

Graphics graphicsFor(const TerminalEnvironment& environment, const TerminalReplies& replies,
                     bool cellKnown) {
    const Graphics cells = environment.utf8 ? Graphics::halfBlocks : Graphics::spaces;
    if (environment.forcedGraphics == "kitty") return Graphics::kitty;
    if (environment.forcedGraphics == "sixel") return Graphics::sixel;
    if (environment.forcedGraphics == "blocks") return cells;
    if (replies.graphicsProtocol && cellKnown) return Graphics::kitty;
    // A VT220 or later lists its features after its level; a VT100's answer has option bits
    // there instead, where 4 is something else.
    const std::vector<int> attributes = replies.primaryAttributes.value_or(std::vector<int>{});
    const bool sixel =
        attributes.size() > 1 && attributes[0] >= firstVt220Level &&
        std::find(attributes.begin() + 1, attributes.end(), sixelAttribute) != attributes.end();
    return sixel && cellKnown ? Graphics::sixel : cells;
}

}  // namespace title1
