// The virtual PC as the program sees it: what each service costs on the emulated clock, when
// scripted keys and timer events are caught, what the trace says, and that runs repeat exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/virtual_pc.h"

namespace title1 {
namespace {

// A trace record that owns its strings and can be compared as a whole, including the clock, the
// poll count and the order of the fields.
struct Record {
    std::string op;
    EmuTime at;
    std::int64_t polls;
    std::vector<std::pair<std::string, TraceValue>> fields;
    friend bool operator==(const Record&, const Record&) = default;

    // Returns the first field of that name, as a reference into this record, so it must not
    // outlive it. A missing name throws, which fails the test instead of comparing a made-up
    // value.
    const TraceValue& field(const std::string& name) const {
        for (const auto& [k, v] : fields) {
            if (k == name) return v;
        }
        throw std::out_of_range("no field " + name);
    }
};

// Keeps each record in the order it arrives, which lets a test check both the order of happenings
// and their instants.
struct Recorder : TraceSink {
    std::vector<Record> records;
    void record(const TraceRecord& r) override {
        // The operation and field names are copied into strings, so the stored records do not
        // depend on what the caller's record refers to after the call.
        Record copy{std::string(r.op), r.at, r.polls, {}};
        for (const auto& [k, v] : r.fields) copy.fields.emplace_back(std::string(k), v);
        records.push_back(std::move(copy));
    }
    // The result is a copy taken now; a test that runs the machine further has to ask again to see
    // new records.
    std::vector<Record> named(const std::string& op) const {
        std::vector<Record> out;
        for (const Record& r : records) {
            if (r.op == op) out.push_back(r);
        }
        return out;
    }
};

// Polls until a transfer; returns it, or nothing after `limit` polls.
std::optional<Transfer> pollUntilTransfer(VirtualPc& pc, int limit = 1'000'000) {
    // pollEvents reports a transfer by throwing it, so a normal return means the poll made none. A
    // limit of 1 asks whether the very next poll transfers.
    for (int i = 0; i < limit; ++i) {
        try {
            pc.pollEvents();
        } catch (const Transfer& transfer) { return transfer; }
    }
    return std::nullopt;
}

TEST(Costs, EachServiceAdvancesTheClockByItsCost) {
    // Box and block services cost 20 us plus 250 ns for each pixel they touch on the screen.
    const EmuTime block = microseconds(20), perPixel = nanoseconds(250);
    struct Case {
        const char* what;
        std::function<void(VirtualPc&, BlockBuffer)> call;
        EmuTime cost;
    };
    // Clipped pixels are free. The outline of a 10x5 box has 2 * (10 + 5) - 4 = 26 pixels; the box
    // from -5 to 4 keeps two edges of 5 that share a corner, hence 9. A fill from -10 to 9 keeps
    // 10x10 pixels. Text costs 100 us per character, also when it wraps.
    const Case cases[] = {
        {"pollEvents", [](VirtualPc& pc, BlockBuffer) { pc.pollEvents(); }, microseconds(50)},
        {"setPaletteEntry", [](VirtualPc& pc, BlockBuffer) { pc.setPaletteEntry(3, 0); },
         milliseconds(1)},
        {"setPixel", [](VirtualPc& pc, BlockBuffer) { pc.setPixel(3, 3, 3); }, microseconds(20)},
        {"setPixel off screen", [](VirtualPc& pc, BlockBuffer) { pc.setPixel(-3, 3, 3); },
         microseconds(20)},
        {"drawBox 10x5", [](VirtualPc& pc, BlockBuffer) { pc.drawBox(10, 10, 19, 14, 3); },
         block + 26 * perPixel},
        {"drawBox partly off", [](VirtualPc& pc, BlockBuffer) { pc.drawBox(-5, -5, 4, 4, 3); },
         block + 9 * perPixel},
        {"drawBox off screen", [](VirtualPc& pc, BlockBuffer) { pc.drawBox(-9, -9, -5, -5, 3); },
         block},
        {"fillBox 10x10", [](VirtualPc& pc, BlockBuffer) { pc.fillBox(0, 0, 9, 9, 3); },
         block + 100 * perPixel},
        {"fillBox clipped", [](VirtualPc& pc, BlockBuffer) { pc.fillBox(-10, -10, 9, 9, 3); },
         block + 100 * perPixel},
        {"captureBlock 10x10",
         [](VirtualPc& pc, BlockBuffer b) { pc.captureBlock(20, 20, 29, 29, b); },
         block + 100 * perPixel},
        {"pasteBlock 10x10", [](VirtualPc& pc, BlockBuffer b) { pc.pasteBlock(50, 50, b); },
         block + 100 * perPixel},
        {"printLine of 3", [](VirtualPc& pc, BlockBuffer) { pc.printLine("abc"); },
         microseconds(300)},
        {"printLine of 41", [](VirtualPc& pc, BlockBuffer) { pc.printLine(std::string(41, 'x')); },
         microseconds(4100)},
        {"setTextColor", [](VirtualPc& pc, BlockBuffer) { pc.setTextColor(4); }, microseconds(20)},
        {"locateText", [](VirtualPc& pc, BlockBuffer) { pc.locateText(4, 4); }, microseconds(20)},
        {"defineUserKey", [](VirtualPc& pc, BlockBuffer) { pc.defineUserKey(16, 0, 1); },
         microseconds(20)},
        {"onKeyTrap", [](VirtualPc& pc, BlockBuffer) { pc.onKeyTrap(16, {}); }, microseconds(20)},
        {"enableKeyTrap", [](VirtualPc& pc, BlockBuffer) { pc.enableKeyTrap(16); },
         microseconds(20)},
        {"disableKeyTrap", [](VirtualPc& pc, BlockBuffer) { pc.disableKeyTrap(16); },
         microseconds(20)},
        {"onTimerTrap", [](VirtualPc& pc, BlockBuffer) { pc.onTimerTrap(2, {}); },
         microseconds(20)},
        {"enableTimerTrap", [](VirtualPc& pc, BlockBuffer) { pc.enableTimerTrap(); },
         microseconds(20)},
        {"disableTimerTrap", [](VirtualPc& pc, BlockBuffer) { pc.disableTimerTrap(); },
         microseconds(20)},
        {"setGraphicsMode", [](VirtualPc& pc, BlockBuffer) { pc.setGraphicsMode(); },
         milliseconds(5)},
        {"resetPalette", [](VirtualPc& pc, BlockBuffer) { pc.resetPalette(); }, milliseconds(5)},
        {"markPhase", [](VirtualPc& pc, BlockBuffer) { pc.markPhase("x"); }, 0},
        {"reportError", [](VirtualPc& pc, BlockBuffer) { pc.reportError("x"); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VirtualPc pc;
        // Drawing and text calls are illegal before the graphics mode is set, so it comes first.
        pc.setGraphicsMode();
        pc.onTimerTrap(1, {});
        // 10x10 pixels of one byte fill 25 words of 32 bits, and the buffer has one word more.
        std::vector<std::uint32_t> buffer(1 + 25);
        // Gives the pasteBlock case a valid 10x10 block to paste. It runs before the clock is
        // read, so its own cost stays out of the result.
        pc.captureBlock(0, 0, 9, 9, buffer);
        const EmuTime before = pc.now();
        c.call(pc, buffer);
        EXPECT_EQ(pc.now() - before, c.cost);
    }
}

TEST(Costs, TheTableGivenIsTheOneUsed) {
    // Only three entries are changed; the mode switch at 5 ms and the 20 us base of a block are
    // still the defaults, and the sums below count on them.
    CostTable costs;
    costs.pollEvents = nanoseconds(7);
    costs.setPixel = microseconds(3);
    costs.blockPixel = nanoseconds(1);
    VirtualPc pc(costs);
    pc.setGraphicsMode();
    const EmuTime start = pc.now();
    EXPECT_EQ(start, milliseconds(5));
    pc.pollEvents();
    pc.pollEvents();
    pc.setPixel(1, 1, 1);
    pc.fillBox(0, 0, 9, 9, 1);
    // Two polls at 7 ns, one pixel at 3 us, then a fill of 20 us and 100 pixels at 1 ns: 23.114 us
    // in all.
    EXPECT_EQ(pc.now() - start,
              nanoseconds(14) + microseconds(3) + microseconds(20) + nanoseconds(100));
    EXPECT_EQ(pc.polls(), 2);
}

// A key is caught at its exact instant, during the poll that spans it; that poll transfers.
TEST(ScriptedKeys, CaughtAtTheirInstantAndTracedWithThePolls) {
    VirtualPc pc;
    Recorder trace;
    pc.setTraceSink(&trace);
    pc.defineUserKey(17, 0, scan::esc);
    pc.onKeyTrap(17, Continuation{5});
    pc.enableKeyTrap(17);
    // The ignored press comes earlier but stands second in the list, so the trace shows whether
    // the script is played by time.
    const EmuTime caughtAt = milliseconds(3) + 12345, ignoredAt = milliseconds(2) + 1;
    // Given out of order, and one press no trap wants.
    pc.scheduleKeys({{caughtAt, {scan::esc, shift::scrollLock}}, {ignoredAt, {scan::space, 0}}});

    std::optional<Transfer> transfer;
    EmuTime before = 0;
    // The bound keeps a lost key from hanging the test: 1000 polls of 50 us reach 50 ms, far past
    // the 3 ms of the press.
    while (!transfer && pc.polls() < 1000) {
        before = pc.now();
        try {
            pc.pollEvents();
        } catch (const Transfer& t) { transfer = t; }
    }
    ASSERT_TRUE(transfer);
    EXPECT_EQ(transfer->trap, 17);
    EXPECT_EQ(transfer->continuation, Continuation{5});
    // With the next check this places the press after the start of the transferring poll and no
    // later than its end.
    EXPECT_LT(before, caughtAt);
    EXPECT_GE(pc.now(), caughtAt);

    const auto keys = trace.named("key");
    ASSERT_EQ(keys.size(), 2u);
    // A press that no trap wants is traced as well, with caught set to false.
    EXPECT_EQ(keys[0].at, ignoredAt);
    EXPECT_EQ(keys[0].field("scan"), TraceValue{std::int64_t{scan::space}});
    EXPECT_EQ(keys[0].field("caught"), TraceValue{false});
    EXPECT_EQ(keys[1].at, caughtAt);
    EXPECT_EQ(keys[1].field("scan"), TraceValue{std::int64_t{scan::esc}});
    EXPECT_EQ(keys[1].field("shift"), TraceValue{std::int64_t{shift::scrollLock}});
    EXPECT_EQ(keys[1].field("caught"), TraceValue{true});
    // The poll count goes up after the poll's time has passed, so a key caught within that time
    // still carries the old count, one less than the transfer's.
    EXPECT_EQ(keys[1].polls, pc.polls() - 1) << "caught while the poll took its time";

    const auto transfers = trace.named("transfer");
    ASSERT_EQ(transfers.size(), 1u);
    EXPECT_EQ(transfers[0].polls, pc.polls()) << "the transfer counts its poll";
    EXPECT_EQ(transfers[0].at, pc.now());
    EXPECT_EQ(transfers[0].field("trap"), TraceValue{std::int64_t{17}});

    // Without a further key press these 200 polls also show that the transfer was not left in the
    // queue.
    EXPECT_FALSE(pollUntilTransfer(pc, 200)) << "the trap is suspended now";
}

TEST(ScriptedKeys, LivePressIsCaughtNowAndTransfersAtTheNextPoll) {
    VirtualPc pc;
    Recorder trace;
    pc.setTraceSink(&trace);
    // Defined with left Shift and pressed with right Shift below, which match. No continuation is
    // registered: the trap transfers without one.
    pc.defineUserKey(25, shift::leftShift, scan::space);
    pc.enableKeyTrap(25);
    pc.pollEvents();
    pc.pressKeyNow({scan::space, shift::rightShift});
    ASSERT_EQ(trace.named("key").size(), 1u);
    // The record carries the current clock, so a live press is handled at once and does not wait
    // for a poll.
    EXPECT_EQ(trace.named("key")[0].at, pc.now());
    EXPECT_EQ(trace.named("key")[0].field("caught"), TraceValue{true});
    // One poll must be enough, because the press was already caught before it started.
    const auto transfer = pollUntilTransfer(pc, 1);
    ASSERT_TRUE(transfer);
    EXPECT_EQ(transfer->trap, 25);
}

// Most polls only count and catch up with the clock later; every poll must still end exactly
// one pass cost after the last, and a frame end must be taken by the very poll that crosses it,
// also when a service or a live key comes between polls.
TEST(Polls, EveryPollTakesItsCostAndCrossesHappeningsOnTime) {
    CostTable costs;
    costs.pollEvents = microseconds(7) + 3;  // no common period with the frames or the timer
    VirtualPc pc(costs);
    // The clock is tracked here by plain addition, one poll cost at a time, so a rounding error or
    // a late catch-up in the machine shows at the poll where it happens.
    EmuTime expected = 0;
    for (int poll = 1; poll <= 20'000; ++poll) {
        pc.pollEvents();
        expected += costs.pollEvents;
        // 997 and 1009 have no common factor, so within 20,000 polls the failed service and the
        // live key never fall on the same poll.
        if (poll % 997 == 0) {
            // Illegal before the graphics mode: it ends before taking any time.
            EXPECT_THROW(pc.setTextColor(3), IllegalFunctionCall);
        }
        // The key adds nothing to the expected time, and with no trap enabled it cannot cause a
        // transfer.
        if (poll % 1009 == 0) { pc.pressKeyNow({scan::esc, 0}); }
        ASSERT_EQ(pc.now(), expected) << "after poll " << poll;
        ASSERT_EQ(pc.polls(), poll);
        // Counts the frames whose end is at or before the clock; one that ends exactly with the
        // poll belongs to that poll.
        std::int64_t framesEnded = 0;
        while (frameCompleteInstant(framesEnded) <= expected) ++framesEnded;
        ASSERT_EQ(pc.framesCompleted(), framesEnded) << "after poll " << poll;
    }
}

// Enabled at different points between two ticks, the 1 s timer fires on the 18th tick after
// the enable, 17 to 18 tick periods (0.93-0.99 s) later, and again 18 ticks after that.
struct TimerThroughThePc : ::testing::TestWithParam<int> {};

TEST_P(TimerThroughThePc, FiresOnThe18thTickAfterTheEnable) {
    VirtualPc pc;
    Recorder trace;
    pc.setTraceSink(&trace);
    pc.onTimerTrap(1, Continuation{3});
    // The parameter moves the enable through the tick period: 0 is near its start, 550 about the
    // middle, and 1099 just past the next tick.
    for (int i = 0; i < GetParam(); ++i) pc.pollEvents();
    // Read before the call, whose 20 us count as time after the enable. With 1098 polls the clock
    // is at about 54.92 ms and the tick at about 54.925 ms falls inside the call, so it has to
    // count as the first of the 18.
    const EmuTime enabledAt = pc.now();
    pc.enableTimerTrap();
    // 100,000 polls are 5 seconds, ample for a period of about one.
    const auto transfer = pollUntilTransfer(pc, 100'000);
    ASSERT_TRUE(transfer);
    EXPECT_EQ(transfer->trap, timerTrap);
    EXPECT_EQ(transfer->continuation, Continuation{3});

    const EmuTime tick = tickInstant(1);
    auto timers = trace.named("timer");
    ASSERT_EQ(timers.size(), 1u);
    const EmuTime firedAt = timers[0].at;
    // The first tick may come at once or a whole tick period after the enable, and 17 more follow,
    // hence more than 17 and at most 18 periods.
    EXPECT_GT(firedAt - enabledAt, 17 * tick);
    EXPECT_LE(firedAt - enabledAt, 18 * tick);
    EXPECT_GE(toSeconds(firedAt - enabledAt), 0.93);
    EXPECT_LE(toSeconds(firedAt - enabledAt), 0.99);
    const std::int64_t k = lastTickAtOrBefore(firedAt);
    // The event is stamped with the instant of the tick itself, not with the end of the poll that
    // noticed it.
    EXPECT_EQ(firedAt, tickInstant(k));
    EXPECT_EQ(k - lastTickAtOrBefore(enabledAt), 18);

    const auto transfers = trace.named("transfer");
    ASSERT_EQ(transfers.size(), 1u);
    // The timer is traced by the text "timer", while a key trap is traced by its slot number.
    EXPECT_EQ(transfers[0].field("trap"), TraceValue{std::string("timer")});
    EXPECT_GE(transfers[0].at, firedAt);
    EXPECT_LE(transfers[0].at - firedAt, pc.costs().pollEvents) << "the poll spanning the tick";

    while (pc.now() < tickInstant(k + 18)) pc.pollEvents();
    // The trap is suspended by now, so the loop above runs without a transfer being thrown, yet
    // the timer still records its second period, 18 ticks after the first.
    timers = trace.named("timer");
    ASSERT_EQ(timers.size(), 2u);
    EXPECT_EQ(timers[1].at, tickInstant(k + 18));
}

// Polls of 50 us: a tick period is about 1098.5 of them.
INSTANTIATE_TEST_SUITE_P(EnablePhases, TimerThroughThePc,
                         ::testing::Values(0, 1, 550, 1097, 1098, 1099));

TEST(Determinism, IdenticalRunsGiveIdenticalTracesAndFrames) {
    struct Frames : FrameSink {
        std::vector<std::uint64_t> hashes;
        // Refuses frames 1, 4, 7 and so on, so the run covers both wanted and skipped frames.
        bool wantsFrame(std::int64_t index, EmuTime) override { return index % 3 != 1; }
        void frameCompleted(const Frame& f) override {
            // Each pixel is mixed in by xor and multiplication, so its position matters as well as
            // its value. A frame is then compared through one number, without keeping its pixels.
            std::uint64_t h = 1469598103934665603ull ^ static_cast<std::uint64_t>(f.completedAt);
            for (std::uint32_t p : f.rgb) h = (h ^ p) * 1099511628211ull;
            hashes.push_back(h ^ f.paletteChangedDuringScan);
        }
    };
    // Builds the machine and both sinks anew on each call, so nothing of the first run can reach
    // the second.
    const auto run = [] {
        VirtualPc pc;
        Recorder trace;
        Frames frames;
        pc.setTraceSink(&trace);
        pc.setFrameSink(&frames);
        // Esc and Space each have a trap; the keypad Enter has none and is traced as not caught.
        pc.scheduleKeys({{milliseconds(130), {scan::esc, 0}},
                         {milliseconds(700), {scan::space, 0}},
                         {milliseconds(701), {scan::enter, shift::extended}}});
        pc.setGraphicsMode();
        pc.defineUserKey(15, 0, scan::esc);
        pc.defineUserKey(16, 0, scan::space);
        pc.enableKeyTrap(15);
        pc.enableKeyTrap(16);
        pc.onTimerTrap(1, {});
        pc.enableTimerTrap();
        int transfers = 0;
        // The run ends after three transfers, Esc, Space and the timer at about one second, or
        // after 40,000 polls if one of them is missing.
        for (int i = 0; i < 40'000 && transfers < 3; ++i) {
            try {
                pc.pollEvents();
                if (i % 97 == 0) pc.setPaletteEntry(1, packedColor(i % 64, 0, 0));
                // A box of 20x20 that stays on the screen: the corners reach at most 318 and 198.
                if (i % 31 == 0) pc.fillBox(i % 300, i % 180, i % 300 + 19, i % 180 + 19, i);
                if (i % 400 == 0) pc.printLine("Ab");
            } catch (const Transfer&) { ++transfers; }
        }
        // The records and hashes are copied out, as the machine and sinks end with the call.
        return std::make_pair(trace.records, frames.hashes);
    };
    const auto first = run(), second = run();
    // These lower bounds keep the comparison from passing on two empty or nearly empty runs.
    EXPECT_GT(first.first.size(), 100u);
    EXPECT_GT(first.second.size(), 20u);
    EXPECT_EQ(first.first.size(), second.first.size());
    EXPECT_TRUE(first.first == second.first) << "traces differ";
    EXPECT_EQ(first.second, second.second) << "frames differ";
}

TEST(Numbers, RoundHalfEven) {
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    constexpr auto max = std::numeric_limits<std::int64_t>::max(),
                   min = std::numeric_limits<std::int64_t>::min();
    // Exact halves go to the even neighbour, so 1.5 and 2.5 both give 2, while a value just past
    // the half goes to the nearer number. Values beyond 64 bits stop at the largest or smallest
    // integer, and a NaN gives the smallest.
    const std::pair<long double, std::int64_t> cases[] = {
        {0.5L, 0},    {1.5L, 2},       {2.5L, 2},       {-0.5L, 0},        {-1.5L, -2},
        {-2.5L, -2},  {2.4999999L, 2}, {2.5000001L, 3}, {-2.5000001L, -3}, {199.0L, 199},
        {1e30L, max}, {-1e30L, min},   {nan, min},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(static_cast<double>(value));
        EXPECT_EQ(roundHalfEven(value), expected);
    }
}

// Numbers reach the services rounded half to even, and the trace shows what was handed over.
TEST(Numbers, ServicesTakeRoundedArguments) {
    VirtualPc pc;
    Recorder trace;
    pc.setTraceSink(&trace);
    pc.setGraphicsMode();
    // The arguments round to x 2, y 4 and colour 4: 2.5 goes down while 3.5 goes up.
    pc.setPixel(2.5L, 3.5L, 4.5L);
    EXPECT_EQ(pc.display().attributeAt(2, 4), 4);
    const auto pixel = trace.named("setPixel").at(0);
    EXPECT_EQ(pixel.field("x"), TraceValue{std::int64_t{2}});
    EXPECT_EQ(pixel.field("y"), TraceValue{std::int64_t{4}});
    // Row 24.5 becomes 24 and column 39.5 becomes 40, the last legal column.
    pc.locateText(24.5L, 39.5L);
    EXPECT_EQ(pc.display().textRow(), 24);
    EXPECT_EQ(pc.display().textColumn(), 40);
    // Ranges are checked after rounding: 25.5 becomes 26, one row past the last.
    EXPECT_THROW(pc.locateText(25.5L, 1), IllegalFunctionCall);
    EXPECT_THROW(pc.setPaletteEntry(0, 63.5L), IllegalFunctionCall) << "63.5 rounds to 64";
}

TEST(Exit, BackToTextModeWithTheStatus) {
    VirtualPc pc;
    Recorder trace;
    pc.setTraceSink(&trace);
    pc.setGraphicsMode();
    // Fills the whole screen with a colour other than 0, so the pixel check after the exit can
    // tell that the screen was cleared.
    pc.fillBox(0, 0, 319, 199, 7);
    try {
        // Leaves by throwing ProgramExit with the status, so the line after it is reached only if
        // the call returns.
        pc.exitProgram(3);
        FAIL() << "exitProgram returned";
    } catch (const ProgramExit& exit) { EXPECT_EQ(exit.status, 3); }
    EXPECT_FALSE(pc.display().graphicsMode());
    EXPECT_EQ(pc.display().attributeAt(0, 0), 0);
    // With the graphics mode gone, drawing is illegal again, as before setGraphicsMode.
    EXPECT_THROW(pc.setPixel(1, 1, 1), IllegalFunctionCall);
    // Stops the test when there is no record, since the next line reads the first one.
    ASSERT_FALSE(trace.named("exit").empty());
    EXPECT_EQ(trace.named("exit")[0].field("status"), TraceValue{std::int64_t{3}});
}

}  // namespace
}  // namespace title1
