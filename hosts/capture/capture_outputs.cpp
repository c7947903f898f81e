/*
 * Turns the parsed options into one recorder per requested output and joins the picture recorders
 * in one FrameTee, so that a run feeds them through a single frame sink while its trace goes
 * through a stream of its own. The constructor opens the outputs, the run uses the two sinks, and
 * finish() takes the run's result. finish() completes the outputs first and commits afterwards;
 * keep that order, because a throw while completing has to skip the commits.
 */
#include "hosts/capture/capture_outputs.h"

#include <streambuf>

#include "hosts/capture/progress_bar.h"
#include "record/output/output_file.h"
#include "record/recorders/frames_recorder.h"
#include "record/recorders/gif_recorder.h"
#include "record/recorders/png_recorder.h"
#include "record/recorders/video_recorder.h"
#include "record/trace/trace_writer.h"

namespace title1 {

// A stream's bytes handed to an OutputFile, which buffers them and keeps any failure.
class OutputFileBuffer : public std::streambuf {
  public:
    // Keeps a reference, so the file must outlive the buffer: CaptureOutputs declares traceFile_
    // before traceBuffer_ and so destroys it later.
    explicit OutputFileBuffer(OutputFile& file) : file_(file) {}

  protected:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) {
            const char byte = traits_type::to_char_type(c);
            file_.write(&byte, 1);
        }
        // Returning eof would tell the stream that the put failed, so a call with eof, which
        // brings no character, is answered with another value.
        return traits_type::not_eof(c);
    }
    // Reports the full size whatever the write did, so the stream stays good and a failure has to
    // come from the OutputFile.
    std::streamsize xsputn(const char* data, std::streamsize size) override {
        file_.write(data, static_cast<std::size_t>(size));
        return size;
    }

  private:
    OutputFile& file_;
};

CaptureOutputs::CaptureOutputs(const CaptureOptions& options) {
    if (options.tracePath) {
        traceFile_ = std::make_unique<OutputFile>(*options.tracePath);
        traceBuffer_ = std::make_unique<OutputFileBuffer>(*traceFile_);
        traceStream_ = std::make_unique<std::ostream>(traceBuffer_.get());
        trace_ = std::make_unique<JsonLinesTrace>(*traceStream_);
    }
    if (!options.pngs.empty()) {
        pngs_ = std::make_unique<PngRecorder>(options.pngs, pictureScale(options, pngDefaultScale));
        tee_.add(pngs_.get());
    }
    if (options.gifPath) {
        gifFile_ = std::make_unique<OutputFile>(*options.gifPath);
        gif_ = std::make_unique<GifRecorder>(*gifFile_, pictureScale(options, gifDefaultScale));
        tee_.add(gif_.get());
    }
    if (options.framesFolder) {
        frames_ = std::make_unique<FramesRecorder>(*options.framesFolder,
                                                   pictureScale(options, pngDefaultScale));
        tee_.add(frames_.get());
    }
    if (options.videoPath) {
        video_ = std::make_unique<VideoRecorder>(*options.videoPath,
                                                 pictureScale(options, videoDefaultScale));
        tee_.add(video_.get());
    }
}

// Defaulted here because the header only forward-declares the types its unique_ptr members delete.
CaptureOutputs::~CaptureOutputs() = default;

bool CaptureOutputs::recordsPictures() const {
    return gif_ || frames_ || video_;
}

// The callback keeps this, which stays valid because a CaptureOutputs cannot be copied and owns
// the bar.
void CaptureOutputs::showProgress(std::ostream& out, EmuTime expectedDuration) {
    progress_ =
        std::make_unique<ProgressBar>(out, expectedDuration, [this] { return writtenSoFar(); });
    tee_.add(progress_.get());
}

// With 12 GIF pictures and 40 numbered frames this gives "GIF 12, PNG 40 frames"; the PNG count is
// that of --frames, not of the stills.
std::string CaptureOutputs::writtenSoFar() const {
    std::string text;
    auto add = [&](const char* what, int frames) {
        text += (text.empty() ? "" : ", ") + std::string(what) + " " + std::to_string(frames);
    };
    if (gif_) add("GIF", gif_->framesWritten());
    if (frames_) add("PNG", frames_->framesWritten());
    if (video_) add("video", video_->framesWritten());
    return text + " frames";
}

TraceSink* CaptureOutputs::traceSink() {
    return trace_.get();
}

FrameSink* CaptureOutputs::frameSink() {
    return tee_.empty() ? nullptr : &tee_;
}

std::vector<std::string> CaptureOutputs::finish(const RunResult& result) {
    if (progress_) progress_->clear();
    std::vector<std::string> notes;
    if (traceFile_) {
        traceStream_->flush();
        traceFile_->close();
    }
    if (gif_) {
        // The recorder writes through gifFile_, so it has to finish before the file is closed.
        gif_->finish(result.duration);
        gifFile_->close();
        if (const int reduced = gif_->reducedPictures(); reduced > 0) {
            notes.push_back(gifFile_->path() + ": " + std::to_string(reduced) +
                            " pictures had more than 256 colours (palette changes during the "
                            "scan) and were reduced to 256, without dithering");
        }
    }
    if (frames_) frames_->finish();
    if (video_) video_->finish();
    // The stills are made last and commit themselves; everything else is complete by now.
    if (pngs_) pngs_->writeFiles(result.duration);
    if (traceFile_) traceFile_->commit();
    if (gifFile_) gifFile_->commit();
    if (frames_) frames_->commit();
    if (video_) video_->commit();
    return notes;
}

}  // namespace title1
