// What title1 does when there is no display to open its window on.
#pragma once

namespace title1 {

// Plays the show some other way if one is there, or says why it cannot; returns the exit status.
int playWithoutDisplay();

}  // namespace title1
