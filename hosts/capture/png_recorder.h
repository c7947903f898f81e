// Keeps the frames that PNG stills were asked for: for each requested instant, the first frame
// completed at or after it. The files are written after the run.
#pragma once

#include <memory>
#include <vector>

#include "hosts/capture/options.h"
#include "platform/frame.h"

namespace title1 {

class PngRecorder : public FrameSink {
  public:
    explicit PngRecorder(std::vector<PngRequest> requests);

    bool wantsFrame(std::int64_t index, EmuTime completesAt) override;
    void frameCompleted(const Frame& frame) override;

    // Writes every kept frame; throws std::runtime_error for a request the run ended before.
    void writeFiles(EmuTime runEnd) const;

  private:
    std::vector<PngRequest> requests_;
    std::vector<std::shared_ptr<const Frame>> frames_;  // per request, once taken
};

}  // namespace title1
