// Keeps the frames that PNG stills were asked for: for each requested instant, the first frame
// completed at or after it. The files are written after the run, all or none.
#pragma once

#include <memory>
#include <vector>

#include "hosts/capture/options.h"
#include "hosts/capture/picture_scale.h"
#include "platform/frame.h"

namespace title1 {

class PngRecorder : public FrameSink {
  public:
    explicit PngRecorder(std::vector<PngRequest> requests, PictureScale scale = {});

    bool wantsFrame(std::int64_t index, EmuTime completesAt) override;
    void frameCompleted(const Frame& frame) override;

    // Writes every kept frame; throws std::runtime_error for a request the run ended before
    // or a file that cannot be written, and then leaves none of them.
    void writeFiles(EmuTime runEnd) const;

  private:
    std::vector<PngRequest> requests_;
    PictureScale scale_;
    std::vector<std::shared_ptr<const Frame>> frames_;  // per request, once taken
};

}  // namespace title1
