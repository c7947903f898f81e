// One run of the title in the page: a fresh virtual PC, paced live on the browser's clock, its
// frames on the canvas.
#pragma once

#include "hosts/live/live_session.h"
#include "hosts/web/canvas_screen.h"

namespace title1 {

struct PageRun {
    RunResult run;
    LiveStats stats;
};

PageRun playInPage(CanvasScreen& screen, WallClock& clock);

}  // namespace title1
