// What title1 does when there is no display to open its window on, or when the terminal is
// asked for.
#pragma once

#include <string_view>

namespace title1 {

// Plays the show in the terminal if standard input and output are one, or says that there is
// no display; returns the exit status.
int playWithoutDisplay();

// The same when the window module is missing or cannot be loaded: `reason` says why, in one
// line, both before the show in the terminal and instead of it.
int playWithoutWindowModule(std::string_view reason);

// Plays the show in the terminal, or says that standard input and output are not one.
int playInTerminalOnly();

// Says that there is no display and how to record the show instead; returns the exit status.
int sayNoDisplay();

}  // namespace title1
