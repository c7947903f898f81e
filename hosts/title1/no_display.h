// What title1 does when there is no display to open its window on, or when the terminal is
// asked for.
#pragma once

namespace title1 {

// Plays the show in the terminal if standard input and output are one, or says that there is
// no display; returns the exit status.
int playWithoutDisplay();

// Plays the show in the terminal, or says that standard input and output are not one.
int playInTerminalOnly();

// Says that there is no display and how to record the show instead; returns the exit status.
int sayNoDisplay();

}  // namespace title1
