// The console's modes during the show, from the modes it had (SetConsoleMode's documented bits).
// Input: key events as records, with their scan codes (no virtual-terminal input, which would
// turn keys into escape sequences), resize events, Ctrl+C and Ctrl+Break still the system's (so
// that they reach the one owner of stops), no line editing, echo, mouse or quick edit, which
// would freeze the output while the viewer selects text; Insert mode as it was. Output: escape
// sequences processed, no wrap at the margin, so that the bottom-right cell can be written.
#pragma once

#include <cstdint>

namespace title1 {
namespace consolemode {
constexpr std::uint32_t processedInput = 0x0001;
constexpr std::uint32_t lineInput = 0x0002;
constexpr std::uint32_t echoInput = 0x0004;
constexpr std::uint32_t windowInput = 0x0008;
constexpr std::uint32_t mouseInput = 0x0010;
constexpr std::uint32_t insertMode = 0x0020;
constexpr std::uint32_t quickEditMode = 0x0040;
constexpr std::uint32_t extendedFlags = 0x0080;  // insert and quick edit are set with this
constexpr std::uint32_t virtualTerminalInput = 0x0200;

constexpr std::uint32_t processedOutput = 0x0001;
constexpr std::uint32_t wrapAtEolOutput = 0x0002;
constexpr std::uint32_t virtualTerminalProcessing = 0x0004;
}  // namespace consolemode

// CP_UTF8: the output code page during the show, for the half blocks.
constexpr std::uint32_t utf8CodePage = 65001;

std::uint32_t showInputMode(std::uint32_t original);
std::uint32_t showOutputMode(std::uint32_t original);

}  // namespace title1
