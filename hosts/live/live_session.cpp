/*
 * Plays a run in real time by acting as its frame sink: playLive puts the session in the options,
 * and the virtual PC's frame callbacks then drive the pacing, the showing and the key input.
 * attach must come before the first frame, since frameCompleted uses the virtual PC it stores.
 * finish comes last and closes the figures the callbacks gathered.
 */
#include "hosts/live/live_session.h"

namespace title1 {

LiveSession::LiveSession(LiveScreen& screen, WallClock& clock, FrameSink* recorder)
    : screen_(screen), clock_(clock), recorder_(recorder), pacer_(clock) {}

void LiveSession::attach(VirtualPc& pc) {
    pc_ = &pc;
    startWall_ = clock_.now();
    startCpu_ = clock_.processCpu();
    pacer_.start();
}

bool LiveSession::wantsFrame(std::int64_t index, EmuTime completesAt) {
    // Kept for frameCompleted, because the session takes every frame while the recorder may want
    // only some.
    recorderWants_ = recorder_ != nullptr && recorder_->wantsFrame(index, completesAt);
    return true;  // every frame is shown
}

void LiveSession::frameCompleted(const Frame& frame) {
    if (recorderWants_) recorder_->frameCompleted(frame);

    screen_.prepare(frame);
    const Pacer::Release release = pacer_.waitFor(frame.completedAt);
    if (release.anchorMoved) ++stats_.anchorMoves;
    if (screen_.present(frame)) {
        const WallNs shownAt = clock_.now();
        ++stats_.framesPresented;
        stats_.releaseLateness.push_back(shownAt - release.due);
        for (WallNs arrivedAt : awaitingPresent_) stats_.keyLatency.push_back(shownAt - arrivedAt);
        awaitingPresent_.clear();
    } else {
        // The waiting presses stay queued, so their latency runs on to the next frame that is
        // shown.
        ++stats_.framesSkipped;
    }

    arrived_.clear();
    const bool viewerStays = screen_.pumpEvents(arrived_);
    if (!viewerStays) throw ViewerEnded{};
    for (const LivePress& press : arrived_) {
        pc_->pressKeyNow(press.press);
        awaitingPresent_.push_back(press.arrivedAt);
    }
}

LiveStats LiveSession::finish(EmuTime end, bool programEnded) {
    // The program ends at its own instant, which falls after the last frame boundary: keep the
    // last picture up until then, so that the show lasts its emulated time.
    if (programEnded) pacer_.waitFor(end);
    stats_.wall = clock_.now() - startWall_;
    stats_.anchorShift = pacer_.anchorShift();
    const WallNs cpu = clock_.processCpu();
    stats_.cpu = cpu >= 0 && startCpu_ >= 0 ? cpu - startCpu_ : -1;
    stats_.emulated = end;
    return stats_;
}

LiveRunResult playLive(RunOptions options, LiveScreen& screen, WallClock& clock) {
    LiveSession session(screen, clock, options.frames);
    options.frames = &session;
    VirtualPc pc(options.costs);
    session.attach(pc);
    LiveRunResult result;
    try {
        result.run = runTitleOn(pc, options);
    } catch (const ViewerEnded&) {
        result.viewerEnded = true;
        result.run.exitStatus = 0;
        // The exception left runTitleOn before it could return its result, so the counters are
        // read from the virtual PC here.
        result.run.duration = pc.now();
        result.run.frames = pc.framesCompleted();
        result.run.polls = pc.polls();
    }
    result.stats = session.finish(result.run.duration, !result.viewerEnded);
    return result;
}

}  // namespace title1
