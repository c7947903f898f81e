// Every file a capture run writes, made from the command line: the trace, the PNG stills, the
// GIF, the numbered frames and the video, and the frame sink and trace sink that feed them.
// Each output is written under a temporary name; finish() completes them all and only then
// moves them under their names, so a run that fails anywhere leaves none of them behind.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "hosts/capture/options.h"
#include "hosts/headless/frame_tee.h"
#include "hosts/headless/run_title.h"
#include "platform/trace.h"

namespace title1 {

class OutputFile;
class OutputFileBuffer;
class JsonLinesTrace;
class PngRecorder;
class GifRecorder;
class FramesRecorder;
class VideoRecorder;
class ProgressBar;

class CaptureOutputs {
  public:
    // Opens every output (and starts ffmpeg for a video). Throws std::runtime_error naming the
    // file that cannot be written.
    explicit CaptureOutputs(const CaptureOptions& options);
    ~CaptureOutputs();
    CaptureOutputs(const CaptureOutputs&) = delete;
    CaptureOutputs& operator=(const CaptureOutputs&) = delete;

    // A progress line on out while the run goes, for a run expected to last expectedDuration.
    void showProgress(std::ostream& out, EmuTime expectedDuration);
    bool recordsPictures() const;

    TraceSink* traceSink();  // nullptr when nothing is traced
    FrameSink* frameSink();  // nullptr when no frame is recorded

    // Completes and commits every output. Throws std::runtime_error naming the file and the
    // cause. Returns notes for the user, one line each (a GIF's reduced colours).
    std::vector<std::string> finish(const RunResult& result);

  private:
    std::string writtenSoFar() const;

    std::unique_ptr<OutputFile> traceFile_;
    std::unique_ptr<OutputFileBuffer> traceBuffer_;
    std::unique_ptr<std::ostream> traceStream_;
    std::unique_ptr<JsonLinesTrace> trace_;
    std::unique_ptr<PngRecorder> pngs_;
    std::unique_ptr<OutputFile> gifFile_;
    std::unique_ptr<GifRecorder> gif_;
    std::unique_ptr<FramesRecorder> frames_;
    std::unique_ptr<VideoRecorder> video_;
    std::unique_ptr<ProgressBar> progress_;
    FrameTee tee_;
};

}  // namespace title1
