#include "hosts/web/web_play.h"

#include "hosts/headless/pass_cost.h"

namespace title1 {

PageRun playInPage(CanvasScreen& screen, WallClock& clock) {
    // The live session, as playLive makes it, but on a virtual PC the screen can see: the
    // page asks its traps whether a key is caught before the browser acts on the key.
    const std::optional<std::int64_t> loops = screen.settings().loopsPerSecond;
    VirtualPc pc(loops ? costsForLoopsPerSecond(*loops) : periodMachine);
    LiveSession session(screen, clock);
    session.attach(pc);
    screen.attach(&pc);
    RunOptions options;
    options.frames = &session;
    PageRun page;
    page.run = runTitleOn(pc, options);
    screen.attach(nullptr);
    page.stats = session.finish(page.run.duration, true);
    return page;
}

}  // namespace title1
