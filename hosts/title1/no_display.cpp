// Without a display title1 cannot show the show: it says so, and how to record it instead.
#include "hosts/title1/no_display.h"

#include <iostream>

#include "hosts/window/window_play.h"

namespace title1 {

int playWithoutDisplay() {
    std::cerr << "title1: " << noDisplayMessage << "\n";
    return noWindowExitStatus;
}

}  // namespace title1
