/*
 * Saves the console's modes, code page and cursor, switches to the show's settings, and puts the
 * saved state back on whichever thread asks first. In between, pictures go out through writer_,
 * whose count of finished pictures stands in for status reports, and input events gather in
 * arrived_ until readKeys hands them on. giving_ refuses new output as soon as a give-back starts;
 * given_ tells a second caller that it has ended.
 */
#include "hosts/console/console_takeover.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include "hosts/console/console_modes.h"
#include "hosts/terminal/detect/capabilities.h"
#include "hosts/terminal/draw/size_limits.h"
#include "process/stop_signals.h"

namespace title1 {
namespace {

// The takeover there is, for the stop signals' owner, which may run on any thread.
std::atomic<ConsoleTakeover*> current{nullptr};

// A give-back on another thread waits this long at most for the first one to end: that one
// waits for the console twice at most.
constexpr auto otherGiveBackWait = std::chrono::milliseconds(2 * consoleGiveBackWaitMs + 500);

}  // namespace

ConsoleTakeover::ConsoleTakeover(ConsoleSystem& console, WallClock& clock,
                                 std::function<bool()> stopAsked)
    : console_(console), clock_(clock), stopAsked_(std::move(stopAsked)) {
    if (current.load() != nullptr) throw std::logic_error("the console is already taken");
    const std::optional<std::uint32_t> input = console.inputMode();
    const std::optional<std::uint32_t> output = console.outputMode();
    if (!input || !output) throw std::runtime_error("cannot read the console's modes");
    inputMode_ = *input;
    outputMode_ = *output;
    codePage_ = console.outputCodePage();
    cursor_ = console.cursor();
    // The output mode goes first: a refusal here leaves nothing to undo, and a failed input mode
    // below has only this one to put back.
    if (!console.setOutputMode(showOutputMode(outputMode_)))
        throw ConsoleRefused(
            "the console does not take escape sequences (virtual terminal processing needs "
            "Windows 10 or later, and a console that is not set to the legacy one)");
    if (!console.setInputMode(showInputMode(inputMode_))) {
        console.setOutputMode(outputMode_);
        throw std::runtime_error("cannot set the console's input mode");
    }
    // A failed switch does not stop the takeover; it only leaves utf8_ false.
    utf8_ = codePage_ == utf8CodePage || console.setOutputCodePage(utf8CodePage);
    size_ = console.windowSize();
    console.write(screenModesFor(nullptr).enter);
    writer_.emplace([&console](std::string_view bytes) { return console.write(bytes); });
    // Published once the saved state and the writer are in place, because from here a stop on
    // another thread may run giveBack.
    current = this;
    setStopAction(StopStage::giveTerminalBack, giveBackForStop);
}

ConsoleTakeover::~ConsoleTakeover() {
    giveBack();
}

void ConsoleTakeover::giveBack() {
    // The exchange lets one caller through. A later one polls given_ for at most 2 * 1000 + 500 =
    // 2500 ms, then returns either way.
    if (giving_.exchange(true)) {
        const auto deadline = std::chrono::steady_clock::now() + otherGiveBackWait;
        while (!given_ && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return;
    }
    setStopAction(StopStage::giveTerminalBack, nullptr);
    // The picture on its way is written whole first; a console that takes nothing (a selection
    // held in conhost) is given back all the same.
    writer_->close(consoleGiveBackWaitMs);
    // Sent while the show's output mode is still set, since the mode restored below may not
    // process escape sequences.
    console_.write(screenModesFor(nullptr).leave);
    if (cursor_) console_.setCursor(*cursor_);
    if (codePage_ != utf8CodePage) console_.setOutputCodePage(codePage_);
    console_.setInputMode(inputMode_);
    console_.setOutputMode(outputMode_);
    console_.dropInput();
    ConsoleTakeover* self = this;
    current.compare_exchange_strong(self, nullptr);
    // Set last, so that a waiter who sees it finds every step above done.
    given_ = true;
}

void ConsoleTakeover::giveBackForStop() {
    if (ConsoleTakeover* takeover = current.load()) takeover->giveBack();
}

// All or nothing: the result is the full size or 0. A 0 with no error means busy, closing or empty
// input; EIO means an earlier write failed.
std::size_t ConsoleTakeover::writeSome(std::string_view bytes, int& error) {
    error = 0;
    if (giving_ || bytes.empty()) return 0;
    if (writer_->failed()) {
        error = EIO;
        return 0;
    }
    return writer_->submit(bytes, true) ? bytes.size() : 0;
}

// One time budget covers both waits: with 500 ms, 200 spent on the picture before leaves about 300
// for these bytes. They are submitted uncounted, so they never pass for a status report's answer.
bool ConsoleTakeover::writeWithin(std::string_view bytes, int waitMs) {
    if (giving_) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    if (!writer_->waitIdle(waitMs)) return false;
    if (bytes.empty()) return true;
    if (!writer_->submit(bytes, false)) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return writer_->waitIdle(static_cast<int>(std::max<long long>(left.count(), 0)));
}

// With 5 requested, 3 written and 1 forgiven, 1 is outstanding. The comparison keeps the unsigned
// subtraction from wrapping when a forgiven picture is written after all.
int ConsoleTakeover::reportsOutstanding() const {
    const std::size_t answered = writer_->written() + forgiven_;
    return requested_ > answered ? static_cast<int>(requested_ - answered) : 0;
}

bool ConsoleTakeover::readyToDraw(bool& redrawAll) {
    redrawAll = false;
    return !giving_;
}

bool ConsoleTakeover::takeResize() {
    // Not every console sends an event when only its window changes: the size is looked at too.
    const TerminalSize now = console_.windowSize();
    if (now != size_) {
        size_ = now;
        resized_ = true;
    }
    // Reading clears the flag, so several changes between two calls are reported once.
    const bool resized = resized_;
    resized_ = false;
    return resized;
}

TerminalSize ConsoleTakeover::drawnSize() {
    return boundedTerminalSize(console_.windowSize());
}

// Events read together share one time stamp. Kinds other than key and resize are skipped, yet
// still make the result true.
bool ConsoleTakeover::takeInput() {
    console_.readInput(events_);
    const bool any = !events_.empty();
    const WallNs now = clock_.now();
    for (const ConsoleInputEvent& event : events_) {
        if (event.kind == ConsoleInputEvent::Kind::key)
            keys_.take(event.key, event.repeatCount, now, arrived_);
        else if (event.kind == ConsoleInputEvent::Kind::resize)
            resized_ = true;
    }
    events_.clear();
    return any;
}

void ConsoleTakeover::readKeys(std::vector<LivePress>& presses) {
    // Reads once more, so that keys which came since the last wake are included.
    takeInput();
    presses.insert(presses.end(), arrived_.begin(), arrived_.end());
    arrived_.clear();
}

}  // namespace title1
