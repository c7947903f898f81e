// The virtual PC the title program runs on: the display, the event traps and one emulated
// clock. Every pollEvents call and every service advances the clock by its cost from the cost
// table; the 18.2 Hz system timer, the 70 Hz scan-out and scripted key presses happen at their
// instants on that clock. A service acts at the instant it is called and then takes its time;
// pollEvents takes its time first and then looks at what was caught up to its end.
//
// Nothing here reads the host's clock: a run with the same costs and the same key script gives
// the same frames and the same trace every time.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/beam.h"
#include "platform/costs.h"
#include "platform/display.h"
#include "platform/errors.h"
#include "platform/event_traps.h"
#include "platform/numbers.h"
#include "platform/trace.h"

namespace title1 {

// A key press at a fixed emulated instant.
struct ScriptedKey {
    EmuTime at = 0;
    KeyPress press;
};

// The program's block buffer type: 32-bit elements, laid out as Display describes.
using BlockBuffer = std::span<std::uint32_t>;

class VirtualPc {
  public:
    // Numbers handed to integer arguments are rounded to the nearest integer, halves to even.
    using Number = Extended;

    explicit VirtualPc(const CostTable& costs = periodMachine);

    void setTraceSink(TraceSink* sink) { trace_ = sink; }
    void setFrameSink(FrameSink* sink) { beam_.setSink(sink); }
    // Presses caught at exactly their instants; any order.
    void scheduleKeys(std::vector<ScriptedKey> keys);
    // A live press, caught at the current instant (a host calls this at a frame boundary).
    void pressKeyNow(KeyPress press);

    // Event services. A transfer is thrown out of pollEvents as a Transfer.
    //
    // Almost every poll is quiet: it ends before the next happening, with nothing caught and no
    // trap queued, so all it does is take its time. Such polls only count; the clock is brought
    // up to them (settleTime) before anything else looks at it. This is the whole of a busy-wait
    // pass, so it is inlined into the program's loops.
    void pollEvents() {
        if (polls_ < quietUntilPoll_) [[likely]] {
            ++polls_;
            return;
        }
        pollEventsFully();
    }
    void defineUserKey(Number slot, Number shiftState, Number scanCode);
    void onKeyTrap(Number slot, Continuation continuation);
    void enableKeyTrap(Number slot);
    void disableKeyTrap(Number slot);
    void onTimerTrap(Number periodSeconds, Continuation continuation);
    void enableTimerTrap();
    void disableTimerTrap();

    // Display services.
    void setGraphicsMode();
    void setPaletteEntry(Number attribute, Number packedColor);
    void resetPalette();
    void setTextColor(Number attribute);
    void locateText(Number row, Number column);
    void printLine(std::string_view cp866Text);
    void setPixel(Number x, Number y, Number attribute);
    void drawBox(Number x1, Number y1, Number x2, Number y2, Number attribute);
    void fillBox(Number x1, Number y1, Number x2, Number y2, Number attribute);
    void captureBlock(Number x1, Number y1, Number x2, Number y2, BlockBuffer buffer);
    void pasteBlock(Number x, Number y, BlockBuffer buffer);

    // Ends the program: the display goes back to its start-up text mode. Throws ProgramExit.
    [[noreturn]] void exitProgram(int status);

    // Happenings the program reports for the trace; they cost nothing.
    void markPhase(std::string_view name);
    void reportError(std::string_view message);

    EmuTime now() const { return now_ + (polls_ - pollsAtNow_) * costs_.pollEvents; }
    std::int64_t polls() const { return polls_; }
    std::int64_t framesCompleted() const { return beam_.framesCompleted(); }
    const Display& display() const { return display_; }
    const EventTraps& traps() const { return traps_; }
    const CostTable& costs() const { return costs_; }

  private:
    void pollEventsFully();
    // Brings now_ up to the quiet polls made since it was last brought up, and stops quiet
    // polls until planQuietPolls: every service and happening starts with this.
    void settleTime();
    // Lets the polls that would still end before the next happening with the traps idle pass
    // as quiet polls.
    void planQuietPolls();
    void spend(EmuTime cost);
    void runNextHappening();
    void scheduleNext();
    void catchKey(KeyPress press);
    // Brings the picture up to now before the display changes.
    void beforeDisplayChange() { beam_.catchUp(now_); }
    // A field as a service hands it over: nothing in it needs destroying, so a service that
    // lists its fields has no cleanup to run when a call below it throws (in the web build every
    // such call would go through a trampoline). The record's own strings are made only for a
    // sink.
    using Field = std::pair<std::string_view, std::variant<std::int64_t, bool, std::string_view>>;
    static_assert(std::is_trivially_destructible_v<Field>);
    void trace(std::string_view op, std::initializer_list<Field> fields = {});
    // Where every service starts: the clock is settled and the call traced.
    void enter(std::string_view op, std::initializer_list<Field> fields = {});

    CostTable costs_;
    Display display_;
    Beam beam_{display_};
    EventTraps traps_;
    TraceSink* trace_ = nullptr;

    EmuTime now_ = 0;  // the time after pollsAtNow_ polls
    std::int64_t polls_ = 0;
    std::int64_t pollsAtNow_ = 0;      // polls_ when now_ was last brought up
    std::int64_t quietUntilPoll_ = 0;  // a poll made while polls_ is below this is quiet
    std::int64_t nextTick_ = 1;        // index of the next timer tick
    std::vector<ScriptedKey> keys_;    // sorted by instant
    std::size_t nextKey_ = 0;
    EmuTime nextHappening_ = 0;
};

}  // namespace title1
