// Event traps: one for the timer and one per user key slot (15-25). Catching only records what
// happened; trap states change and transfers happen only inside pollEvents.
//
// This is the trap logic alone; the owner feeds it timer ticks and key presses at their
// instants and calls poll at every poll of the program.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/errors.h"
#include "platform/keyboard.h"

namespace title1 {

constexpr int firstUserKeySlot = 15;
constexpr int lastUserKeySlot = 25;
constexpr int timerTrap = 0;  // the trap number of the timer in transfers

enum class TrapState { off, on, suspended };

class EventTraps {
  public:
    void defineUserKey(std::int64_t slot, std::int64_t shiftState, std::int64_t scanCode);
    void onKeyTrap(std::int64_t slot, Continuation continuation);
    void enableKeyTrap(std::int64_t slot);
    void disableKeyTrap(std::int64_t slot);
    void onTimerTrap(std::int64_t periodSeconds, Continuation continuation);
    void enableTimerTrap();
    void disableTimerTrap();

    // A timer tick; returns whether it completed a period of a running timer (an event caught).
    bool timerTick();
    // A key press; returns whether a slot caught it (consumed, never reaching ordinary input).
    bool keyPressed(KeyPress press);
    // Turns what was caught into trap events and returns the transfer to make, if any.
    std::optional<Transfer> poll();
    // Whether poll has anything to do: something caught since the last poll or a trap queued.
    // False at almost every poll, which can then be skipped.
    bool idle() const { return !anythingCaught_ && queueLength_ == 0; }

    // Traps due to transfer now; never more than there are traps.
    int queueLength() const { return queueLength_; }

    TrapState keyTrapState(int slot) const { return slotOf(slot).trap.state; }
    // The press a user key slot is defined for, if any.
    const std::optional<KeyPress>& userKey(int slot) const { return slotOf(slot).key; }
    TrapState timerTrapState() const { return timer_.trap.state; }
    // Ticks in one timer period of s seconds: 18.2 s to the nearest tick.
    static std::int64_t ticksPerPeriod(std::int64_t seconds) { return (91 * seconds + 2) / 5; }

  private:
    struct Trap {
        TrapState state = TrapState::off;
        Continuation continuation;
        bool pending = false;
        bool caught = false;  // since the last poll
    };
    struct KeySlot {
        Trap trap;
        std::optional<KeyPress> key;
    };
    struct Timer {
        Trap trap;
        std::int64_t periodTicks = 0;
        std::int64_t ticks = 0;
    };

    KeySlot& slotOf(std::int64_t slot);
    const KeySlot& slotOf(std::int64_t slot) const;
    void raise(Trap& trap, int number);
    void disable(Trap& trap, int number);

    static constexpr int trapCount = lastUserKeySlot - firstUserKeySlot + 2;

    std::array<KeySlot, lastUserKeySlot - firstUserKeySlot + 1> slots_{};
    Timer timer_;
    // Trap numbers due to transfer, oldest first. Each trap is queued at most once, so the
    // queue never holds more than one entry per trap.
    std::array<int, trapCount> queue_{};
    int queueLength_ = 0;
    bool anythingCaught_ = false;
};

}  // namespace title1
