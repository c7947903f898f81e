// Taking a console over and giving it back, on a fake console: every mode, the code page and the
// cursor as they were, exactly once from whichever thread; pictures one at a time through the
// writer; keys with their shift state; the size looked at again.
#include "hosts/console/console_takeover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "hosts/terminal/detect/capabilities.h"
#include "hosts/terminal/draw/size_limits.h"
#include "tests/console/fake_console.h"
#include "tests/live/fake_wall_clock.h"

namespace title1 {
namespace {

using testing::FakeConsole;
using testing::FakeWallClock;

// The stop check given to the takeovers in these tests. It answers no, so the stop test below goes
// through giveBackForStop instead.
bool noStop() {
    return false;
}

// The four values fill event.key in its member order. The repeat count sits beside them, since one
// event can stand for several presses of a held key.
ConsoleInputEvent key(bool down, std::uint16_t vk, std::uint16_t scan, std::uint32_t state,
                      int repeat = 1) {
    ConsoleInputEvent event;
    event.kind = ConsoleInputEvent::Kind::key;
    event.key = {down, vk, scan, state};
    event.repeatCount = repeat;
    return event;
}

// Compares whole writes, not parts of them: a sequence sent in one write together with other bytes
// would not be counted.
int count(const std::vector<std::string>& writes, const std::string& bytes) {
    return static_cast<int>(std::count(writes.begin(), writes.end(), bytes));
}

// The expected show modes are worked out from the fake's starting values, 0x1F7 for input and 0x3
// for output, and those same values must be back after giveBack.
TEST(ConsoleTakeover, TakesTheShowsModesAndGivesEveryOneBackExactlyOnce) {
    FakeConsole console;
    console.shape = {60, false};  // a program before hid its cursor: it stays hidden
    FakeWallClock clock;
    const std::string leave = screenModesFor(nullptr).leave;
    {
        // The inner block destroys the takeover before the last checks, so their counts cover both
        // giveBack calls and the destructor.
        ConsoleTakeover takeover(console, clock, noStop);
        EXPECT_EQ(console.in, showInputMode(0x1F7));
        EXPECT_EQ(console.out, showOutputMode(0x3));
        EXPECT_EQ(console.codePage, utf8CodePage);
        EXPECT_TRUE(takeover.utf8());
        ASSERT_EQ(console.writes().size(), 1u);
        EXPECT_EQ(console.writes()[0], screenModesFor(nullptr).enter);
        takeover.giveBack();
        EXPECT_EQ(console.in, 0x1F7u);
        EXPECT_EQ(console.out, 0x3u);
        EXPECT_EQ(console.codePage, 437u);
        EXPECT_EQ(console.shape, (ConsoleCursor{60, false}));
        EXPECT_EQ(console.inputDrops, 1) << "keys typed and not read never reach the shell";
        // A repeated call must change nothing: a second leave sequence or a second dropInput would
        // show in the counts below.
        takeover.giveBack();
    }
    const std::vector<std::string> writes = console.writes();
    EXPECT_EQ(count(writes, leave), 1);
    EXPECT_EQ(writes.back(), leave);
    EXPECT_EQ(console.inputDrops, 1);
}

// When a constructor throws, its destructor does not run, so the constructor itself has to undo
// whatever it changed before the exception leaves it.
TEST(ConsoleTakeover, AConsoleThatCannotBeTakenIsLeftUntouched) {
    FakeConsole old;
    // The fake now refuses an output mode with the virtual-terminal bit, which must end in
    // ConsoleRefused; the failing input mode further down has to give a std::runtime_error.
    old.takesEscapes = false;
    FakeWallClock clock;
    EXPECT_THROW(ConsoleTakeover(old, clock, noStop), ConsoleRefused);
    FakeConsole stubborn;
    stubborn.inputModeFails = true;
    EXPECT_THROW(ConsoleTakeover(stubborn, clock, noStop), std::runtime_error);
    for (FakeConsole* console : {&old, &stubborn}) {
        EXPECT_EQ(console->in, 0x1F7u);
        EXPECT_EQ(console->out, 0x3u);
        EXPECT_EQ(console->codePage, 437u);
        // An enter sequence sent before the refusal would stay on the console with no leave
        // sequence to match it.
        EXPECT_TRUE(console->writes().empty());
    }
    // Nothing was left registered: the next takeover goes ahead.
    FakeConsole next;
    EXPECT_NO_THROW(ConsoleTakeover(next, clock, noStop));
}

// The stop signals' owner gives back on its own thread while the program's thread does too:
// once, and the program's thread goes on only when the console is back.
TEST(ConsoleTakeover, AStopOnAnotherThreadGivesBackOnceAndTheOtherWaitsForIt) {
    // The scheduler decides which thread reaches the give-back first, so a single round shows a
    // single order; repeating it gives the others a chance.
    for (int round = 0; round < 20; ++round) {
        FakeConsole console;
        FakeWallClock clock;
        ConsoleTakeover takeover(console, clock, noStop);
        int sent = 0;
        // Seven is the length of "picture": all of it is accepted, but it may still be waiting for
        // the writer when the give-back starts.
        EXPECT_EQ(takeover.writeSome("picture", sent), 7u);
        std::thread stop(ConsoleTakeover::giveBackForStop);
        takeover.giveBack();
        // Checked before the join on purpose: even when the other thread does the restoring,
        // giveBack must not return here until the modes are back.
        EXPECT_EQ(console.out, 0x3u) << "round " << round;
        EXPECT_EQ(console.in, 0x1F7u);
        stop.join();
        const std::vector<std::string> writes = console.writes();
        EXPECT_EQ(count(writes, screenModesFor(nullptr).leave), 1) << "round " << round;
        EXPECT_EQ(writes.back(), screenModesFor(nullptr).leave) << "the picture went first";
    }
}

TEST(ConsoleTakeover, APictureAtATimeAnsweredWhenItIsOut) {
    FakeConsole console;
    FakeWallClock clock;
    ConsoleTakeover takeover(console, clock, noStop);
    int error = 0;
    // The write now blocks inside the fake until hold(false), which keeps "first" on its way for
    // as long as the next checks need.
    console.hold(true);  // a viewer selecting text in conhost
    EXPECT_EQ(takeover.writeSome("first", error), 5u);
    takeover.reportRequested();
    EXPECT_EQ(takeover.reportsOutstanding(), 1);
    // A result of 0 with error 0 means busy, try later. A result of 0 with an error set, as for
    // "fourth" below, means the output has failed.
    EXPECT_EQ(takeover.writeSome("second", error), 0u) << "the first is still on its way";
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(takeover.writeWithin("rest", 20));
    console.hold(false);
    EXPECT_TRUE(takeover.writeWithin("", 2000));
    EXPECT_EQ(takeover.reportsOutstanding(), 0);
    EXPECT_EQ(takeover.writeSome("second", error), 6u);
    EXPECT_TRUE(takeover.writeWithin("", 2000));
    console.writesFail = true;
    EXPECT_EQ(takeover.writeSome("third", error), 5u) << "the failure is not known yet";
    // True here says that nothing is on its way any more, not that the write succeeded: "third"
    // has just failed, and that is reported by the next writeSome.
    EXPECT_TRUE(takeover.writeWithin("", 2000));
    EXPECT_EQ(takeover.writeSome("fourth", error), 0u);
    EXPECT_EQ(error, EIO);
}

TEST(ConsoleTakeover, KeysWithTheShiftHeldTheirRepeatsAndTheirArrival) {
    FakeConsole console;
    FakeWallClock clock;
    ConsoleTakeover takeover(console, clock, noStop);
    using namespace console;
    // Six events give six presses: one each for Esc, Right Shift and Space, three for the held
    // Enter, none for the two releases. The state has one flag for both Shift keys, so the side
    // has to come from the scan code of the Shift press, 0x36.
    console.pending = {
        key(true, 0x1B, 0x01, 0),                           // Esc
        key(false, 0x1B, 0x01, 0),                          // its release: nothing
        key(true, 0x10, 0x36, shiftPressed),                // Right Shift
        key(true, 0x20, 0x39, shiftPressed),                // Space with it
        key(false, 0x10, 0x36, 0),                          // Right Shift up
        key(true, 0x0D, 0x1C, enhancedKey | numLockOn, 3),  // keypad Enter held: three
    };
    // The fake clock moves only when told to, so the arrival times can be compared exactly with
    // this reading.
    const WallNs at = clock.now();
    std::vector<LivePress> presses;
    takeover.readKeys(presses);
    ASSERT_EQ(presses.size(), 6u);
    EXPECT_EQ(presses[0].press.scan, 0x01);
    EXPECT_EQ(presses[0].press.shift, 0);
    EXPECT_EQ(presses[1].press.scan, 0x36);
    EXPECT_EQ(presses[2].press.scan, 0x39);
    EXPECT_EQ(presses[2].press.shift, shift::rightShift);
    // Both Enter keys have scan code 0x1C; the extended bit, made from enhancedKey, marks the
    // keypad's. Right Shift is up by now, so its bit must be gone.
    for (int i = 3; i < 6; ++i) {
        EXPECT_EQ(presses[i].press.scan, 0x1C);
        EXPECT_EQ(presses[i].press.shift, shift::extended | shift::numLock);
    }
    for (const LivePress& press : presses) EXPECT_EQ(press.arrivedAt, at);
}

TEST(ConsoleTakeover, ASizeChangeIsNoticedOnceWithOrWithoutItsEvent) {
    FakeConsole console;
    FakeWallClock clock;
    ConsoleTakeover takeover(console, clock, noStop);
    EXPECT_FALSE(takeover.takeResize());
    console.window = {120, 40};  // conhost's window dragged: no event
    EXPECT_TRUE(takeover.takeResize());
    // Asking uses the change up, so the same new size is not reported twice.
    EXPECT_FALSE(takeover.takeResize());
    EXPECT_EQ(takeover.drawnSize(), (TerminalSize{120, 40}));
    ConsoleInputEvent resize;
    resize.kind = ConsoleInputEvent::Kind::resize;
    console.pending = {resize};
    std::vector<LivePress> presses;
    takeover.readKeys(presses);
    // The window is still 120 by 40, so here the event alone counts as a change.
    EXPECT_TRUE(takeover.takeResize());
    console.window = {100000, 100000};
    // takeResize was not called after this change, so drawnSize has to look at the window itself,
    // and it cuts the size to the limit.
    EXPECT_EQ(takeover.drawnSize(), largestTerminal);
}

}  // namespace
}  // namespace title1
