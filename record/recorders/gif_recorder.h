// Records the run as an animated GIF. GIF delays are whole hundredths of a second and browsers
// slow down delays under two, so the 70.086 Hz scan-out is resampled by emulated time to 50
// pictures a second: sample k, at k * 20 ms, shows the frame current at that instant (the last
// one completed at or before it; the first frame stands for the time before it completes).
// The run of length D gets round(D / 20 ms) samples, so the GIF lasts D within a hundredth.
// Consecutive samples a viewer would see as the same picture (compared as RGB) merge into one
// longer delay.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/frame.h"
#include "record/encode/gif_encoder.h"
#include "record/encode/indexed_picture.h"
#include "record/output/output_file.h"

namespace title1 {

constexpr EmuTime gifSamplePeriod = milliseconds(20);
constexpr int gifSampleDelayCs = 2;

class GifRecorder : public FrameSink {
  public:
    GifRecorder(OutputFile& file, PictureScale scale);

    bool wantsFrame(std::int64_t index, EmuTime completesAt) override;
    void frameCompleted(const Frame& frame) override;

    // Writes the samples up to the run's end and ends the file; failures go to the file.
    void finish(EmuTime runEnd);

    int framesWritten() const { return encoder_.framesWritten(); }
    // Pictures that had more than 256 colours and were reduced.
    int reducedPictures() const { return reducedPictures_; }

  private:
    void sample(const std::shared_ptr<const IndexedPicture>& picture);
    void flushPending();
    // A picture of pictures_ that neither current_ nor pending_ holds, made if need be: each
    // is 320 kB, too much to make afresh for every frame.
    std::shared_ptr<IndexedPicture> unusedPicture();

    GifEncoder encoder_;
    std::shared_ptr<const IndexedPicture> current_;  // the frame shown now
    std::int64_t nextSample_ = 0;
    std::shared_ptr<const IndexedPicture> pending_;  // the picture not yet written
    std::vector<std::shared_ptr<IndexedPicture>> pictures_;
    int pendingSamples_ = 0;
    int reducedPictures_ = 0;
};

}  // namespace title1
