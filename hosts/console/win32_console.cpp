/*
 * Carries out the console calls through Win32 on the process's standard input and output handles.
 * A failed query comes back as an empty optional or a zero size, and a failed mode change or write
 * as false, so the caller decides what it means. Input is drained in batches and reduced to keys,
 * resizes and the rest.
 */
#include "hosts/console/win32_console.h"

#include <windows.h>

#include <array>

namespace title1 {
namespace {

// GetConsoleMode fails for a handle that is not a console, such as a file or a pipe, and
// standardStreamsAreConsole relies on that.
std::optional<std::uint32_t> modeOf(HANDLE handle) {
    DWORD mode = 0;
    if (!GetConsoleMode(handle, &mode)) return std::nullopt;
    return mode;
}

}  // namespace

bool standardStreamsAreConsole() {
    // Tests whether a mode was read, not its value: a console whose mode is 0 still counts.
    return modeOf(GetStdHandle(STD_INPUT_HANDLE)) && modeOf(GetStdHandle(STD_OUTPUT_HANDLE));
}

Win32Console::Win32Console()
    : input_(GetStdHandle(STD_INPUT_HANDLE)), output_(GetStdHandle(STD_OUTPUT_HANDLE)) {}

std::optional<std::uint32_t> Win32Console::inputMode() {
    return modeOf(input_);
}

bool Win32Console::setInputMode(std::uint32_t mode) {
    return SetConsoleMode(input_, mode) != 0;
}

std::optional<std::uint32_t> Win32Console::outputMode() {
    return modeOf(output_);
}

bool Win32Console::setOutputMode(std::uint32_t mode) {
    return SetConsoleMode(output_, mode) != 0;
}

std::uint32_t Win32Console::outputCodePage() {
    return GetConsoleOutputCP();
}

bool Win32Console::setOutputCodePage(std::uint32_t codePage) {
    return SetConsoleOutputCP(codePage) != 0;
}

std::optional<ConsoleCursor> Win32Console::cursor() {
    CONSOLE_CURSOR_INFO info{};
    if (!GetConsoleCursorInfo(output_, &info)) return std::nullopt;
    return ConsoleCursor{info.dwSize, info.bVisible != 0};
}

void Win32Console::setCursor(const ConsoleCursor& cursor) {
    const CONSOLE_CURSOR_INFO info{cursor.size, cursor.visible ? TRUE : FALSE};
    SetConsoleCursorInfo(output_, &info);
}

bool Win32Console::write(std::string_view bytes) {
    // Each call passes at most 1,048,576 bytes and the loop goes on from what was taken: 2,500,000
    // bytes go as two full pieces and one of 402,848 if each is taken whole. A call that succeeds
    // but writes nothing counts as a failure, or the loop would never end.
    while (!bytes.empty()) {
        DWORD written = 0;
        const auto count = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
        if (!WriteFile(output_, bytes.data(), count, &written, nullptr) || written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

TerminalSize Win32Console::windowSize() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output_, &info)) return {};
    // The window's edges are inclusive: Left 0 and Right 79 make 80 columns.
    return {info.srWindow.Right - info.srWindow.Left + 1,
            info.srWindow.Bottom - info.srWindow.Top + 1};
}

void Win32Console::readInput(std::vector<ConsoleInputEvent>& events) {
    std::array<INPUT_RECORD, 64> records{};
    for (;;) {
        DWORD waiting = 0;
        // ReadConsoleInputW blocks on an empty queue, so the count is asked before each read. With
        // 150 events waiting, the reads take 64, 64 and 22, and the next count of 0 ends the loop.
        if (!GetNumberOfConsoleInputEvents(input_, &waiting) || waiting == 0) return;
        DWORD count = 0;
        if (!ReadConsoleInputW(input_, records.data(), static_cast<DWORD>(records.size()),
                               &count) ||
            count == 0)
            return;
        for (DWORD i = 0; i < count; ++i) {
            const INPUT_RECORD& record = records[i];
            ConsoleInputEvent event;
            if (record.EventType == KEY_EVENT) {
                const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
                event.kind = ConsoleInputEvent::Kind::key;
                event.key.keyDown = key.bKeyDown != 0;
                event.key.virtualKeyCode = key.wVirtualKeyCode;
                event.key.virtualScanCode = key.wVirtualScanCode;
                event.key.controlKeyState = key.dwControlKeyState;
                event.repeatCount = key.wRepeatCount;
            } else if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
                event.kind = ConsoleInputEvent::Kind::resize;
            }
            // Records of other types are passed on too, as Kind::other, so the caller can tell
            // that something arrived.
            events.push_back(event);
        }
    }
}

void Win32Console::dropInput() {
    FlushConsoleInputBuffer(input_);
}

}  // namespace title1
