// The counted loop of the title program, written once: the start value is assigned first, the
// end value and the step are evaluated once on entry and rounded to single precision, the test
// comes before every pass (so a start beyond the end runs no pass), the step is added after the
// pass, and the variable keeps the value that failed the test. The loop polls once before it
// starts and once at the end of every pass; the test itself never polls.
#pragma once

#include "platform/numbers.h"
#include "platform/virtual_pc.h"

namespace title1 {

template <typename Body>
void countedLoop(VirtualPc& pc, Single& variable, Extended start, Extended end, Extended step,
                 Body&& body) {
    pc.pollEvents();
    variable = toSingle(start);
    const Single last = toSingle(end);
    const Single increment = toSingle(step);
    while (increment >= 0 ? variable <= last : variable >= last) {
        body();
        pc.pollEvents();
        variable = toSingle(Extended{variable} + increment);
    }
}

}  // namespace title1
