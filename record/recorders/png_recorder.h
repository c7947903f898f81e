// Keeps the frames that PNG stills were asked for: for each requested instant, the first frame
// completed at or after it. The files are written after the run, all or none.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/frame.h"
#include "record/encode/picture_scale.h"

namespace title1 {

struct PngRequest {
    EmuTime at = 0;  // the frame completed at or after this instant
    std::string path;
};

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
