// The rising credit lines. Each line is printed unseen in a scratch area at the top left,
// captured with one blank column and row, and then pasted one row higher per step out of the
// baseline at row 170. Everything of the block at or below the baseline is masked off each
// step, and the line's attribute is black from before the paste until after the mask, so no
// part under the baseline is ever seen in colour.
#include <array>
#include <cstdint>

#include "platform/cp866.h"
#include "sequence/counted_loop.h"
#include "sequence/phases.h"

namespace title1 {
namespace {

constexpr auto name = cp866("Журавлев Кирилл");
constexpr auto school = cp866("Ясеневая школа");
constexpr auto schoolClass = cp866("7 класс");

constexpr std::array<CreditLine, 3> creditLines = {{
    {97, 170, 65, 2, 63, 30, 0, name.view()},
    {101, 170, 50, 3, 54, 63, 0, school.view()},
    {128, 170, 36, 5, 63, 50, 30, schoolClass.view()},
}};

}  // namespace

void riseCaption(VirtualPc& pc, SequenceState& state, Single x, Single y, Single rise, Single attr,
                 Single red, Single green, std::int16_t blue, std::string_view text) {
    const Extended w = 8 * static_cast<Extended>(text.size());

    pc.pollEvents();
    pc.setPaletteEntry(attr, 0);
    pc.pollEvents();
    pc.setTextColor(attr);
    pc.pollEvents();
    pc.locateText(2, 2);
    pc.pollEvents();
    pc.printLine(text);
    pc.pollEvents();
    pc.captureBlock(8, 8, w + 8, 16, state.spriteBuffer);
    pc.pollEvents();
    pc.fillBox(8, 8, w + 8, 16, 0);

    Single i;
    countedLoop(pc, i, 0, rise, 1, [&] {
        pc.pollEvents();
        pc.fillBox(x, Extended{y} - i, Extended{x} + w, Extended{y} - i - 1, 0);
        pc.pollEvents();
        pc.setPaletteEntry(attr, 0);
        pc.pollEvents();
        pc.pasteBlock(x, Extended{y} - i, state.spriteBuffer);
        pc.pollEvents();
        pc.fillBox(x, y, Extended{x} + w, Extended{y} + 16, 0);
        pc.pollEvents();
        // blue * 65536 in 32-bit integer arithmetic, the rest of the sum in floating point.
        const std::int32_t blueTerm = std::int32_t{blue} * 65536;
        pc.setPaletteEntry(attr, static_cast<Extended>(blueTerm) + Extended{green} * 256 + red);
        busyDelay(pc, state, 200);
    });
}

void raiseCredits(VirtualPc& pc, SequenceState& state) {
    for (const CreditLine& line : creditLines) {
        pc.pollEvents();
        riseCaption(pc, state, line.x, line.y, line.rise, line.attr, line.red, line.green,
                    line.blue, line.text);
    }
}

}  // namespace title1
