/*
 * Runs a program's service calls against one emulated clock. A service settles the clock, traces
 * the call, acts on the traps or the display and then spends its cost, during which the timer
 * ticks, scripted key presses and frame ends that fall due are run in order. Polls in a busy-wait
 * are only counted while planQuietPolls allows it; settleTime turns the count into time before
 * now_ is used. Any change to the ticks, keys or beam must be followed by scheduleNext, and any
 * settling by a new plan if quiet polls are to resume.
 */
#include "platform/virtual_pc.h"

#include <algorithm>
#include <limits>
#include <string>

#include "platform/cp866.h"

namespace title1 {
namespace {

// Halves go to the even neighbour, so 2.5 becomes 2 and 3.5 becomes 4. Services trace the rounded
// values, the same ones they act on.
std::int64_t whole(Extended value) {
    return roundHalfEven(value);
}

// A field's value as the record keeps it: strings copied, the rest as they are.
TraceValue recorded(std::string_view text) {
    // The view may point at a local of the caller, as in printLine, so the record needs its own
    // copy.
    return std::string(text);
}
// A string_view prefers the non-template overload above, which leaves only the integer and bool
// alternatives of Field for this one.
TraceValue recorded(auto value) {
    return value;
}

}  // namespace

VirtualPc::VirtualPc(const CostTable& costs) : costs_(costs) {
    // Must come before the plan, which measures its room up to nextHappening_.
    scheduleNext();
    planQuietPolls();
}

// With a poll cost of 10, now_ at 100, pollsAtNow_ at 4 and polls_ at 7, now_ becomes 130. Calling
// it twice in a row adds nothing, because the counts are equal after the first call.
void VirtualPc::settleTime() {
    now_ += (polls_ - pollsAtNow_) * costs_.pollEvents;
    pollsAtNow_ = polls_;
    quietUntilPoll_ = polls_;
}

// A poll made at now_ is quiet if it ends before the next happening and finds the traps idle;
// the k-th poll from here ends at now_ + k * cost.
void VirtualPc::planQuietPolls() {
    constexpr auto unlimited = std::numeric_limits<std::int64_t>::max();
    // The 1 is taken off because a happening exactly at a poll's end belongs to that poll. With
    // now_ 70, nextHappening_ 100 and cost 10, room is 29: two polls are quiet, ending at 80 and
    // 90, and the third, ending at 100, goes through pollEventsFully. The clock must be settled
    // here, since room counts from now_ but the result is added to polls_.
    const EmuTime room = nextHappening_ - 1 - now_;  // the latest a quiet poll may end, from now
    if (!traps_.idle() || room < 0) {
        // Also taken when a scripted key is due at now_ itself, where room is -1.
        quietUntilPoll_ = polls_;
    } else if (costs_.pollEvents <= 0 || room / costs_.pollEvents >= unlimited - polls_) {
        // Free polls never reach the next happening, and testing for them first keeps the division
        // from a zero cost. The other test avoids overflow in the sum below.
        quietUntilPoll_ = unlimited;
    } else {
        quietUntilPoll_ = polls_ + room / costs_.pollEvents;
    }
}

void VirtualPc::enter(std::string_view op, std::initializer_list<Field> fields) {
    settleTime();
    trace(op, fields);
}

void VirtualPc::scheduleKeys(std::vector<ScriptedKey> keys) {
    settleTime();
    // Stable, so presses given for the same instant are caught in the order they were listed.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const ScriptedKey& a, const ScriptedKey& b) { return a.at < b.at; });
    keys_ = std::move(keys);
    // Replaces any earlier script, including presses not yet caught. Presses before now_ are
    // skipped for good; one at exactly now_ stays and is caught by the next spend.
    nextKey_ = 0;
    while (nextKey_ < keys_.size() && keys_[nextKey_].at < now_) ++nextKey_;
    scheduleNext();
    planQuietPolls();
}

void VirtualPc::scheduleNext() {
    nextHappening_ = std::min(tickInstant(nextTick_), beam_.nextCompletion());
    if (nextKey_ < keys_.size()) nextHappening_ = std::min(nextHappening_, keys_[nextKey_].at);
}

// Happenings at one instant run in a fixed order: the timer tick, then key presses, then the
// end of a frame.
void VirtualPc::runNextHappening() {
    now_ = nextHappening_;
    // Only one happening runs per call. If a key or a frame end shares the tick's instant,
    // scheduleNext yields that instant again and the loop in spend comes back for it.
    if (tickInstant(nextTick_) == now_) {
        ++nextTick_;
        if (traps_.timerTick()) trace("timer");
    } else if (nextKey_ < keys_.size() && keys_[nextKey_].at == now_) {
        catchKey(keys_[nextKey_++].press);
    } else {
        // nextHappening_ is the earliest of the three sources, so if it is neither the tick nor a
        // key it is the beam's completion.
        beam_.completeFrame();
    }
    scheduleNext();
}

// Expects a settled clock. The end is inclusive: 30 spent from 100 runs happenings at 110 and at
// 130, then leaves now_ at 130. Even a zero cost runs what is due at now_.
void VirtualPc::spend(EmuTime cost) {
    const EmuTime target = now_ + cost;
    while (nextHappening_ <= target) runNextHappening();
    now_ = target;
    planQuietPolls();
}

void VirtualPc::catchKey(KeyPress press) {
    const bool caught = traps_.keyPressed(press);
    trace("key", {Field{"scan", std::int64_t{press.scan}},
                  Field{"shift", std::int64_t{press.shift}}, Field{"caught", caught}});
}

void VirtualPc::pressKeyNow(KeyPress press) {
    settleTime();
    catchKey(press);
    // settleTime has switched quiet polls off; they resume here only if the press left the traps
    // idle.
    planQuietPolls();
}

void VirtualPc::trace(std::string_view op, std::initializer_list<Field> fields) {
    if (trace_ == nullptr) return;
    TraceRecord record{op, now_, polls_, {}};
    record.fields.reserve(fields.size());
    for (const auto& [name, value] : fields) {
        record.fields.emplace_back(name, std::visit([](auto v) { return recorded(v); }, value));
    }
    trace_->record(record);
}

// A key or timer event caught while the poll takes its time is traced with the polls made
// before this one; the transfer it leads to counts this poll.
void VirtualPc::pollEventsFully() {
    settleTime();
    spend(costs_.pollEvents);
    // spend has already put this poll's time into now_, so both counts move together. Raising
    // polls_ alone would charge the poll a second time at the next settling.
    ++polls_;
    ++pollsAtNow_;
    const auto transfer = traps_.poll();
    // The plan made inside spend predates both the new count and traps_.poll(), so it is made
    // again, before a transfer can leave by the throw.
    planQuietPolls();
    if (transfer) {
        if (transfer->trap == timerTrap) {
            trace("transfer", {Field{"trap", std::string_view("timer")}});
        } else {
            trace("transfer", {Field{"trap", std::int64_t{transfer->trap}}});
        }
        throw *transfer;
    }
}

void VirtualPc::defineUserKey(Number slot, Number shiftState, Number scanCode) {
    const auto s = whole(slot), shift = whole(shiftState), code = whole(scanCode);
    enter("defineUserKey", {Field{"slot", s}, Field{"shift", shift}, Field{"scan", code}});
    // The traps change before the cost is spent, so a key or tick that falls within the call
    // already meets the new setting. The other trap services keep this order too.
    traps_.defineUserKey(s, shift, code);
    spend(costs_.smallCall);
}

void VirtualPc::onKeyTrap(Number slot, Continuation continuation) {
    const auto s = whole(slot);
    enter("onKeyTrap", {Field{"slot", s}});
    traps_.onKeyTrap(s, continuation);
    spend(costs_.smallCall);
}

void VirtualPc::enableKeyTrap(Number slot) {
    const auto s = whole(slot);
    enter("enableKeyTrap", {Field{"slot", s}});
    traps_.enableKeyTrap(s);
    spend(costs_.smallCall);
}

void VirtualPc::disableKeyTrap(Number slot) {
    const auto s = whole(slot);
    enter("disableKeyTrap", {Field{"slot", s}});
    traps_.disableKeyTrap(s);
    spend(costs_.smallCall);
}

void VirtualPc::onTimerTrap(Number periodSeconds, Continuation continuation) {
    const auto period = whole(periodSeconds);
    enter("onTimerTrap", {Field{"period", period}});
    traps_.onTimerTrap(period, continuation);
    spend(costs_.smallCall);
}

void VirtualPc::enableTimerTrap() {
    enter("enableTimerTrap");
    traps_.enableTimerTrap();
    spend(costs_.smallCall);
}

void VirtualPc::disableTimerTrap() {
    enter("disableTimerTrap");
    traps_.disableTimerTrap();
    spend(costs_.smallCall);
}

void VirtualPc::setGraphicsMode() {
    enter("setGraphicsMode");
    beforeDisplayChange();
    display_.setGraphicsMode();
    spend(costs_.modeSwitch);
}

void VirtualPc::setPaletteEntry(Number attribute, Number packedColor) {
    const auto attr = whole(attribute), color = whole(packedColor);
    enter("setPaletteEntry", {Field{"attr", attr}, Field{"color", color}});
    // The beam has to catch up first, so that what was scanned out before this instant comes from
    // the old palette.
    beforeDisplayChange();
    display_.setPaletteEntry(attr, color);
    spend(costs_.setPaletteEntry);
}

void VirtualPc::resetPalette() {
    enter("resetPalette");
    beforeDisplayChange();
    display_.resetPalette();
    spend(costs_.modeSwitch);
}

// Like locateText and captureBlock, this does not bring the beam up; a display call that alters
// the visible picture must do so first.
void VirtualPc::setTextColor(Number attribute) {
    const auto attr = whole(attribute);
    enter("setTextColor", {Field{"attr", attr}});
    display_.setTextColor(attr);
    spend(costs_.smallCall);
}

void VirtualPc::locateText(Number row, Number column) {
    const auto r = whole(row), c = whole(column);
    enter("locateText", {Field{"row", r}, Field{"col", c}});
    display_.locateText(r, c);
    spend(costs_.smallCall);
}

void VirtualPc::printLine(std::string_view cp866Text) {
    settleTime();
    // The conversion to UTF-8 is made only for a sink, which is why this service settles and
    // traces by hand instead of through enter.
    if (trace_ != nullptr) {
        const std::string text = cp866ToUtf8(cp866Text);
        trace("printLine", {Field{"text", text}});
    }
    beforeDisplayChange();
    display_.printLine(cp866Text);
    // CP866 has one byte per character, so the size is the character count. An empty line costs
    // nothing.
    spend(costs_.printCharacter * static_cast<EmuTime>(cp866Text.size()));
}

void VirtualPc::setPixel(Number x, Number y, Number attribute) {
    const auto px = whole(x), py = whole(y), attr = whole(attribute);
    enter("setPixel", {Field{"x", px}, Field{"y", py}, Field{"attr", attr}});
    beforeDisplayChange();
    display_.setPixel(px, py, attr);
    spend(costs_.setPixel);
}

void VirtualPc::drawBox(Number x1, Number y1, Number x2, Number y2, Number attribute) {
    const auto a = whole(x1), b = whole(y1), c = whole(x2), d = whole(y2), attr = whole(attribute);
    enter("drawBox",
          {Field{"x1", a}, Field{"y1", b}, Field{"x2", c}, Field{"y2", d}, Field{"attr", attr}});
    beforeDisplayChange();
    // The cost depends on the pixel count the display returns: with blockCall 100, blockPixel 2
    // and 50 pixels it is 200. The fill, capture and paste services charge the same way.
    const auto pixels = display_.drawBox(a, b, c, d, attr);
    spend(costs_.blockCall + costs_.blockPixel * pixels);
}

void VirtualPc::fillBox(Number x1, Number y1, Number x2, Number y2, Number attribute) {
    const auto a = whole(x1), b = whole(y1), c = whole(x2), d = whole(y2), attr = whole(attribute);
    enter("fillBox",
          {Field{"x1", a}, Field{"y1", b}, Field{"x2", c}, Field{"y2", d}, Field{"attr", attr}});
    beforeDisplayChange();
    const auto pixels = display_.fillBox(a, b, c, d, attr);
    spend(costs_.blockCall + costs_.blockPixel * pixels);
}

void VirtualPc::captureBlock(Number x1, Number y1, Number x2, Number y2, BlockBuffer buffer) {
    const auto a = whole(x1), b = whole(y1), c = whole(x2), d = whole(y2);
    enter("captureBlock", {Field{"x1", a}, Field{"y1", b}, Field{"x2", c}, Field{"y2", d}});
    const auto pixels = display_.captureBlock(a, b, c, d, buffer);
    spend(costs_.blockCall + costs_.blockPixel * pixels);
}

void VirtualPc::pasteBlock(Number x, Number y, BlockBuffer buffer) {
    const auto px = whole(x), py = whole(y);
    enter("pasteBlock", {Field{"x", px}, Field{"y", py}});
    beforeDisplayChange();
    const auto pixels = display_.pasteBlock(px, py, buffer);
    spend(costs_.blockCall + costs_.blockPixel * pixels);
}

void VirtualPc::exitProgram(int status) {
    enter("exit", {Field{"status", std::int64_t{status}}});
    beforeDisplayChange();
    display_.restoreTextMode();
    // No cost is spent, so the clock stays at the instant of the call.
    throw ProgramExit{status};
}

void VirtualPc::markPhase(std::string_view name) {
    // Leaving before settleTime is harmless: settling moves no time that now() does not already
    // count, so a run has the same timing with or without a sink.
    if (trace_ == nullptr) return;
    settleTime();
    trace("phase", {Field{"name", name}});
    planQuietPolls();
}

void VirtualPc::reportError(std::string_view message) {
    if (trace_ == nullptr) return;
    settleTime();
    trace("error", {Field{"message", message}});
    planQuietPolls();
}

}  // namespace title1
