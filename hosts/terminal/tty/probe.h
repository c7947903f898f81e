// Asks the terminal about itself before the show, with queries that every terminal either
// answers or ignores: the secondary device attributes (which terminal, which version: GNU screen
// says 83 and 40900 for 4.09.00), a status report (whether it answers one, which the pacing of a
// slow link relies on), the cell's size in pixels when the window size does not carry it, and
// last the primary device attributes, which every terminal since the VT100 answers. The cell's
// size is asked twice over: directly (CSI 16 t), and as the window's text area (CSI 14 t), which
// some terminals answer alone. Replies come
// in the order asked, so the answer to the last query ends the wait; a terminal that answers
// nothing costs one timeout. A second round, only for a terminal that said it is a VT220 or later,
// asks whether it speaks the kitty graphics protocol (not of GNU screen or tmux, which would take
// the question for a title), for the number of sixel colour registers and the largest image
// (when it draws sixel) and whether it keeps a 24-bit colour (DECRQSS: set one, ask what is set),
// each fenced the same way.
//
// Bytes typed meanwhile are dropped: the show has not started.
#pragma once

#include <cstdint>

#include "hosts/live/wall_clock.h"
#include "hosts/terminal/detect/answers.h"
#include "hosts/terminal/detect/capabilities.h"
#include "hosts/terminal/tty/takeover.h"

namespace title1 {

// The wait for the answer to each round of queries.
constexpr WallNs probeTimeoutNs = 500'000'000;

// Asks the terminal that `terminal` holds and returns what it answered. askCellSize:
// also ask for the cell's size in pixels. environment and entry decide whether a 24-bit colour
// is worth asking about.
TerminalReplies probeTerminal(TerminalTakeover& terminal, bool askCellSize,
                              const TerminalEnvironment& environment, const TerminfoEntry* entry,
                              WallNs timeout = probeTimeoutNs);

}  // namespace title1
