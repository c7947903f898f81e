// Test support: a console that keeps its modes, code page and cursor as a Windows console does,
// records what is written, and hands out the input events it is given. A write can be held, as
// conhost holds output while the viewer selects text, or made to fail.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "hosts/console/console_modes.h"
#include "hosts/console/console_system.h"

namespace title1::testing {

class FakeConsole final : public ConsoleSystem {
  public:
    std::uint32_t in = 0x1F7;  // what wine's console starts with
    std::uint32_t out = 0x3;
    std::uint32_t codePage = 437;
    ConsoleCursor shape{25, true};
    TerminalSize window{80, 25};
    bool takesEscapes = true;  // SetConsoleMode with virtual-terminal processing works
    bool inputModeFails = false;
    bool writesFail = false;
    std::vector<ConsoleInputEvent> pending;
    int inputDrops = 0;

    std::optional<std::uint32_t> inputMode() override { return in; }
    bool setInputMode(std::uint32_t mode) override {
        if (inputModeFails) return false;
        in = mode;
        return true;
    }
    std::optional<std::uint32_t> outputMode() override { return out; }
    bool setOutputMode(std::uint32_t mode) override {
        if (!takesEscapes && (mode & consolemode::virtualTerminalProcessing)) return false;
        out = mode;
        return true;
    }
    std::uint32_t outputCodePage() override { return codePage; }
    bool setOutputCodePage(std::uint32_t page) override {
        codePage = page;
        return true;
    }
    std::optional<ConsoleCursor> cursor() override { return shape; }
    void setCursor(const ConsoleCursor& cursor) override { shape = cursor; }
    bool write(std::string_view bytes) override {
        std::unique_lock lock(mutex_);
        released_.wait(lock, [this] { return !held_; });
        if (writesFail) return false;
        written_.emplace_back(bytes);
        return true;
    }
    TerminalSize windowSize() override { return window; }
    void readInput(std::vector<ConsoleInputEvent>& events) override {
        events.insert(events.end(), pending.begin(), pending.end());
        pending.clear();
    }
    void dropInput() override {
        pending.clear();
        ++inputDrops;
    }

    // Writes wait while held.
    void hold(bool held) {
        {
            const std::lock_guard lock(mutex_);
            held_ = held;
        }
        released_.notify_all();
    }
    std::vector<std::string> writes() {
        const std::lock_guard lock(mutex_);
        return written_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
    std::vector<std::string> written_;
};

}  // namespace title1::testing
