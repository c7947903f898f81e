/*
 * Serves still requests from the stream of frames: wantsFrame and frameCompleted fill one slot per
 * request, and writeFiles turns the slots into files once the run is over. A filled slot is
 * skipped from then on, so later frames cannot replace it.
 */
#include "record/recorders/png_recorder.h"

#include <stdexcept>

#include "record/encode/png_writer.h"
#include "record/json/json_writer.h"
#include "record/output/output_file.h"

namespace title1 {

PngRecorder::PngRecorder(std::vector<PngRequest> requests, PictureScale scale)
    : requests_(std::move(requests)), scale_(scale), frames_(requests_.size()) {}

bool PngRecorder::wantsFrame(std::int64_t, EmuTime completesAt) {
    for (std::size_t i = 0; i < requests_.size(); ++i) {
        if (!frames_[i] && completesAt >= requests_[i].at) return true;
    }
    return false;
}

void PngRecorder::frameCompleted(const Frame& frame) {
    std::shared_ptr<const Frame> copy;
    for (std::size_t i = 0; i < requests_.size(); ++i) {
        if (frames_[i] || frame.completedAt < requests_[i].at) continue;
        // Requests met by the same frame share one copy, made only when a slot needs it: with
        // requests at 5 and 7, a first frame completed at 8 fills both.
        if (!copy) copy = std::make_shared<const Frame>(frame);
        frames_[i] = copy;
    }
}

void PngRecorder::writeFiles(EmuTime runEnd) const {
    // Every request is checked before any file is written, so a failure writes nothing.
    for (std::size_t i = 0; i < requests_.size(); ++i) {
        if (!frames_[i]) {
            throw std::runtime_error("--png " + requests_[i].path + ": the run ended at " +
                                     jsonSeconds(runEnd) + " s, before a frame completed at " +
                                     jsonSeconds(requests_[i].at) + " s");
        }
    }
    std::vector<std::unique_ptr<OutputFile>> files;
    for (std::size_t i = 0; i < requests_.size(); ++i) {
        files.push_back(std::make_unique<OutputFile>(requests_[i].path));
        writePng(*files.back(), *frames_[i], scale_);
        files.back()->close();
    }
    // Committed only after every file is written and closed, so an exception on the third leaves
    // the first two uncommitted.
    for (const auto& file : files) file->commit();
}

}  // namespace title1
