/*
 * Turns timer ticks and key presses into transfers of control in two stages. timerTick and
 * keyPressed just mark a trap as caught; poll later queues the marked traps and hands back at most
 * one transfer per call, oldest first. A trap that fires becomes suspended, and goes on again by
 * being disabled and then enabled. A timer period must be set before the timer is enabled.
 */
#include "platform/event_traps.h"

#include <algorithm>

namespace title1 {
namespace {

void require(bool condition) {
    if (!condition) throw IllegalFunctionCall{};
}

bool listening(TrapState state) {
    return state != TrapState::off;
}

}  // namespace

EventTraps::KeySlot& EventTraps::slotOf(std::int64_t slot) {
    require(slot >= firstUserKeySlot && slot <= lastUserKeySlot);
    return slots_[slot - firstUserKeySlot];
}

const EventTraps::KeySlot& EventTraps::slotOf(std::int64_t slot) const {
    require(slot >= firstUserKeySlot && slot <= lastUserKeySlot);
    return slots_[slot - firstUserKeySlot];
}

void EventTraps::defineUserKey(std::int64_t slot, std::int64_t shiftState, std::int64_t scanCode) {
    KeySlot& s = slotOf(slot);
    require(shiftState >= 0 && shiftState <= 255 && scanCode >= 0 && scanCode <= 255);
    s.key = KeyPress{static_cast<std::uint8_t>(scanCode), static_cast<std::uint8_t>(shiftState)};
}

// The continuation is read when the transfer is made, so changing it also redirects an event
// already queued.
void EventTraps::onKeyTrap(std::int64_t slot, Continuation continuation) {
    slotOf(slot).trap.continuation = continuation;
}

void EventTraps::enableKeyTrap(std::int64_t slot) {
    Trap& trap = slotOf(slot).trap;
    // A suspended trap stays suspended.
    if (trap.state == TrapState::off) trap.state = TrapState::on;
}

void EventTraps::disableKeyTrap(std::int64_t slot) {
    disable(slotOf(slot).trap, static_cast<int>(slot));
}

void EventTraps::onTimerTrap(std::int64_t periodSeconds, Continuation continuation) {
    require(periodSeconds >= 1 && periodSeconds <= 86400);
    timer_.periodTicks = ticksPerPeriod(periodSeconds);
    timer_.trap.continuation = continuation;
}

void EventTraps::enableTimerTrap() {
    require(timer_.periodTicks > 0);
    // Enabling a running or suspended timer leaves its tick count alone.
    if (timer_.trap.state != TrapState::off) return;
    timer_.trap.state = TrapState::on;
    timer_.ticks = 0;  // a fresh period starts now
}

void EventTraps::disableTimerTrap() {
    disable(timer_.trap, timerTrap);
}

// Forgets the trap's events at every stage, and closes the gap in the queue while keeping the
// order of the others.
void EventTraps::disable(Trap& trap, int number) {
    trap.state = TrapState::off;
    trap.pending = false;
    trap.caught = false;
    const auto end = std::remove(queue_.begin(), queue_.begin() + queueLength_, number);
    queueLength_ = static_cast<int>(end - queue_.begin());
}

bool EventTraps::timerTick() {
    if (!listening(timer_.trap.state)) return false;
    // A period of 1 second is (91 + 2) / 5 = 18 ticks. Counting goes on while the trap is
    // suspended.
    if (++timer_.ticks < timer_.periodTicks) return false;
    timer_.ticks = 0;
    timer_.trap.caught = anythingCaught_ = true;
    return true;
}

bool EventTraps::keyPressed(KeyPress press) {
    bool caught = false;
    // There is no early exit: slots defined for the same key all catch the press. A suspended slot
    // still consumes it, an off slot does not.
    for (KeySlot& s : slots_) {
        if (!listening(s.trap.state) || !s.key || s.key->scan != press.scan) continue;
        if (comparableShift(s.key->shift) != comparableShift(press.shift)) continue;
        s.trap.caught = anythingCaught_ = caught = true;
    }
    return caught;
}

void EventTraps::raise(Trap& trap, int number) {
    if (!trap.caught) return;
    trap.caught = false;
    // The pending flag keeps a trap from being queued twice, which bounds the queue. A suspended
    // trap is marked pending but not queued.
    if (trap.state == TrapState::on && !trap.pending) queue_[queueLength_++] = number;
    trap.pending = true;
}

std::optional<Transfer> EventTraps::poll() {
    if (anythingCaught_) {
        anythingCaught_ = false;
        // Events caught between the same two polls are queued timer first, then by slot number,
        // whatever order they happened in.
        raise(timer_.trap, timerTrap);
        for (int slot = firstUserKeySlot; slot <= lastUserKeySlot; ++slot) {
            raise(slotOf(slot).trap, slot);
        }
    }
    if (queueLength_ == 0) return std::nullopt;
    const int number = queue_[0];
    std::copy(queue_.begin() + 1, queue_.begin() + queueLength_, queue_.begin());
    --queueLength_;
    Trap& trap = number == timerTrap ? timer_.trap : slotOf(number).trap;
    trap.pending = false;
    trap.state = TrapState::suspended;
    return Transfer{trap.continuation, number};
}

}  // namespace title1
