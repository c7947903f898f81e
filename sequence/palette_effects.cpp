// The palette effects: the place caption fades in and out, the background glows and dims, and
// the double frame fades in. What they draw they draw once and unseen; the motion is palette
// writes alone, one per level, with no delay of their own.
#include "platform/cp866.h"
#include "sequence/counted_loop.h"
#include "sequence/phases.h"

namespace title1 {
namespace {

constexpr auto placeCaption = cp866("п.Ясень");

// blue * 65536 + green * 256 + red, carried in extended precision.
Extended colour(Extended red, Extended green, Extended blue) {
    return blue * 65536 + green * 256 + red;
}

// The glow's green and blue at level a: a over the single-precision 1.2 and over 1.5,
// rounded down.
Extended glowGreen(Single a) {
    return std::floor(Extended{a} / Extended{Single{1.2f}});
}
Extended glowBlue(Single a) {
    return std::floor(Extended{a} / 1.5L);
}

}  // namespace

void showPlaceCaption(VirtualPc& pc, SequenceState&) {
    pc.pollEvents();
    pc.setPaletteEntry(10, 0);
    pc.pollEvents();
    pc.setTextColor(10);
    pc.pollEvents();
    pc.locateText(12, 17);
    pc.pollEvents();
    pc.printLine(placeCaption.view());
    Single a;
    countedLoop(pc, a, 0, 50, 1, [&] {
        pc.pollEvents();
        pc.setPaletteEntry(10, colour(0, a, 0));
    });
    countedLoop(pc, a, 50, 40, -1, [&] {
        pc.pollEvents();
        pc.setPaletteEntry(10, colour(0, a, 0));
    });
}

void fadeOutPlaceCaption(VirtualPc& pc, SequenceState&) {
    Single a;
    countedLoop(pc, a, 63, 0, -2, [&] {
        pc.pollEvents();
        pc.setPaletteEntry(10, colour(0, a, 0));
    });
}

void glowBackground(VirtualPc& pc, SequenceState&) {
    Single a;
    countedLoop(pc, a, 0, 40, 2, [&] {
        pc.pollEvents();
        pc.setPaletteEntry(0, colour(a, glowGreen(a), glowBlue(a)));
    });
    countedLoop(pc, a, 50, 0, -2, [&] {
        pc.pollEvents();
        pc.setPaletteEntry(0, colour(a, glowGreen(a), glowBlue(a)));
    });
}

void fadeInFrame(VirtualPc& pc, SequenceState&) {
    pc.pollEvents();
    pc.setPaletteEntry(6, 0);
    pc.pollEvents();
    pc.setPaletteEntry(7, 0);
    pc.pollEvents();
    pc.drawBox(2, 2, 318, 198, 6);
    pc.pollEvents();
    pc.drawBox(5, 5, 315, 195, 7);
    Single a;
    countedLoop(pc, a, 0, 30, 1, [&] {
        pc.pollEvents();
        pc.setPaletteEntry(6, colour(2 * Extended{a}, 2 * Extended{a}, 0));
        pc.pollEvents();
        pc.setPaletteEntry(7, colour(2 * Extended{a}, a, 0));
    });
}

}  // namespace title1
