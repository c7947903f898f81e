// The frame-boundary driver shared by every live host (window, terminal, web). It is the run's
// frame sink: when the virtual PC completes a frame it waits, through the pacer, until the frame
// is due on the wall clock, has the host show it, and hands the key presses that arrived before
// that boundary to the virtual PC, which catches them at the boundary's instant. A host that
// reports the viewer gone (window closed, SIGTERM, Ctrl+C) ends the run by a ViewerEnded thrown
// out of the frame boundary; the sequence code never sees the host.
#pragma once

#include <cstdint>
#include <vector>

#include "hosts/headless/run_title.h"
#include "hosts/live/pacer.h"
#include "hosts/live/wall_clock.h"
#include "platform/frame.h"
#include "platform/keyboard.h"

namespace title1 {

// A key press from the host, with the wall time its event was made.
struct LivePress {
    KeyPress press;
    WallNs arrivedAt = 0;
};

// What a live host does at a frame boundary.
class LiveScreen {
  public:
    virtual ~LiveScreen() = default;
    // Gets the frame ready to show, before the wait for its due time, so that present() has
    // little left to do when the frame is due. Optional.
    virtual void prepare(const Frame& /*frame*/) {}
    // Shows the frame now. Returns false if it was not shown (the host skipped it).
    virtual bool present(const Frame& frame) = 0;
    // Appends the key presses that arrived since the last call, in order. Returns false once
    // the viewer has ended the show.
    virtual bool pumpEvents(std::vector<LivePress>& presses) = 0;
};

// Thrown out of a frame boundary when the viewer ended the show.
struct ViewerEnded {};

struct LiveStats {
    WallNs wall = 0;  // from the start of the run to its end
    WallNs cpu = -1;  // process CPU time over the same span, -1 if unknown
    EmuTime emulated = 0;
    std::int64_t framesPresented = 0;
    std::int64_t framesSkipped = 0;
    std::int64_t anchorMoves = 0;
    WallNs anchorShift = 0;               // wall time given up by those moves
    std::vector<WallNs> releaseLateness;  // per frame: present done minus due time
    std::vector<WallNs> keyLatency;       // per live press: event to the present that shows it
};

class LiveSession final : public FrameSink {
  public:
    // `recorder`, if any, gets every frame it wants, as a headless run would give it.
    LiveSession(LiveScreen& screen, WallClock& clock, FrameSink* recorder = nullptr);

    // Called once the virtual PC exists, before the run starts; starts the pacer.
    void attach(VirtualPc& pc);

    bool wantsFrame(std::int64_t index, EmuTime completesAt) override;
    void frameCompleted(const Frame& frame) override;

    // Closes the figures at the run's end, at emulated instant `end`; when the program ended
    // the run itself (not the viewer), first waits until that instant is due.
    LiveStats finish(EmuTime end, bool programEnded);

  private:
    LiveScreen& screen_;
    WallClock& clock_;
    FrameSink* recorder_;
    bool recorderWants_ = false;
    VirtualPc* pc_ = nullptr;
    Pacer pacer_;
    WallNs startWall_ = 0;
    WallNs startCpu_ = -1;
    LiveStats stats_;
    std::vector<LivePress> arrived_;
    std::vector<WallNs> awaitingPresent_;  // arrival times of presses caught, not yet shown
};

struct LiveRunResult {
    RunResult run;
    bool viewerEnded = false;  // the viewer ended the show before the program did
    LiveStats stats;
};

// Plays the title live: the options' frame sink, if any, records the run alongside.
LiveRunResult playLive(RunOptions options, LiveScreen& screen, WallClock& clock);

}  // namespace title1
