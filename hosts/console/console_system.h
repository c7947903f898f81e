// The few calls the console host makes of a Windows console, behind an interface: the Win32 one
// (win32_console.h) on Windows, a fake in the tests, so that taking the console over and giving
// it back, the writer and the keys are tested on every platform.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "hosts/console/console_keys.h"
#include "hosts/terminal/draw/picture_layout.h"

namespace title1 {

// CONSOLE_CURSOR_INFO: the cursor's height in percent of the cell, and whether it shows.
struct ConsoleCursor {
    std::uint32_t size = 25;
    bool visible = true;
    bool operator==(const ConsoleCursor&) const = default;
};

// One INPUT_RECORD, as far as the show reads it.
struct ConsoleInputEvent {
    enum class Kind { key, resize, other };
    Kind kind = Kind::other;
    ConsoleKeyEvent key;  // for a key
    int repeatCount = 1;  // wRepeatCount: a held key's repeats, folded into one event
};

class ConsoleSystem {
  public:
    virtual ~ConsoleSystem() = default;
    // GetConsoleMode and SetConsoleMode of the input and the output handle.
    virtual std::optional<std::uint32_t> inputMode() = 0;
    virtual bool setInputMode(std::uint32_t mode) = 0;
    virtual std::optional<std::uint32_t> outputMode() = 0;
    virtual bool setOutputMode(std::uint32_t mode) = 0;
    virtual std::uint32_t outputCodePage() = 0;
    virtual bool setOutputCodePage(std::uint32_t codePage) = 0;
    virtual std::optional<ConsoleCursor> cursor() = 0;
    virtual void setCursor(const ConsoleCursor& cursor) = 0;
    // Writes all of `bytes`, waiting as long as the console takes; false on a failure.
    virtual bool write(std::string_view bytes) = 0;
    // The window's size in cells (the visible part of the screen buffer), 0x0 if unknown.
    virtual TerminalSize windowSize() = 0;
    // Appends the input events that have arrived; never waits.
    virtual void readInput(std::vector<ConsoleInputEvent>& events) = 0;
    // Drops the input that has not been read.
    virtual void dropInput() = 0;
};

}  // namespace title1
