// The title word ТУРУМУТ, printed cell by cell from the four letter bitmaps at the measured
// pace. A set cell in pixel column x takes attribute x / 2 - 8, so the word shows a band of
// the default palette's hue circles from left to right.
#include <array>

#include "sequence/counted_loop.h"
#include "sequence/glyph_table.h"
#include "sequence/phases.h"

namespace title1 {
namespace {

// The glyph at each letter position: Т У Р У М У Т.
constexpr std::array<int, 7> glyphOrder = {1, 2, 3, 2, 4, 2, 1};

// Draws the glyph at the reading position at penX and titleOrigin y, then advances penX.
void drawGlyph(VirtualPc& pc, SequenceState& state, GlyphTableReader& reader) {
    Single y, x;
    countedLoop(pc, y, state.titleOrigin.y, Extended{state.titleOrigin.y} + 15, 1, [&] {
        countedLoop(pc, x, state.penX, Extended{state.penX} + 12, 1, [&] {
            pc.pollEvents();
            const int v = reader.read();
            pc.pollEvents();
            if (v == 1) {
                pc.pollEvents();
                pc.setPixel(x, y, Extended{x} / 2 - 8);
            }
            busyDelay(pc, state, 3000);
        });
    });
    pc.pollEvents();
    state.penX = toSingle(Extended{state.penX} + state.glyphAdvance);
}

}  // namespace

void drawTitleWord(VirtualPc& pc, SequenceState& state) {
    pc.pollEvents();
    state.titleOrigin.x = 90;
    pc.pollEvents();
    state.titleOrigin.y = 30;
    pc.pollEvents();
    state.glyphAdvance = 20;
    pc.pollEvents();
    state.penX = state.titleOrigin.x;
    GlyphTableReader reader;
    for (const int glyph : glyphOrder) {
        pc.pollEvents();
        reader.restore(glyph);
        pc.pollEvents();
        drawGlyph(pc, state, reader);
    }
}

}  // namespace title1
