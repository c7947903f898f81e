// The console of standard input and output, through Win32: the ConsoleSystem of the program.
#pragma once

#include "hosts/console/console_system.h"

namespace title1 {

// Whether standard input and output are both a console (GetConsoleMode answers for both).
bool standardStreamsAreConsole();

class Win32Console final : public ConsoleSystem {
  public:
    Win32Console();

    // The input handle, for a wait on its events.
    void* inputHandle() const { return input_; }

    std::optional<std::uint32_t> inputMode() override;
    bool setInputMode(std::uint32_t mode) override;
    std::optional<std::uint32_t> outputMode() override;
    bool setOutputMode(std::uint32_t mode) override;
    std::uint32_t outputCodePage() override;
    bool setOutputCodePage(std::uint32_t codePage) override;
    std::optional<ConsoleCursor> cursor() override;
    void setCursor(const ConsoleCursor& cursor) override;
    bool write(std::string_view bytes) override;
    TerminalSize windowSize() override;
    void readInput(std::vector<ConsoleInputEvent>& events) override;
    void dropInput() override;

  private:
    void* input_;
    void* output_;
};

}  // namespace title1
