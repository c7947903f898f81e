#include "record/recorders/gif_recorder.h"

#include <algorithm>

namespace title1 {
namespace {

EmuTime sampleInstant(std::int64_t k) {
    return k * gifSamplePeriod;
}

}  // namespace

GifRecorder::GifRecorder(OutputFile& file, PictureScale scale) : encoder_(file, scale) {}

bool GifRecorder::wantsFrame(std::int64_t index, EmuTime completesAt) {
    // Current from its completion until the next frame's: wanted if a sample falls in there.
    if (!current_) return true;
    const std::int64_t firstSampleAfter =
        std::max(nextSample_, (completesAt + gifSamplePeriod - 1) / gifSamplePeriod);
    return sampleInstant(firstSampleAfter) < frameCompleteInstant(index + 1);
}

void GifRecorder::frameCompleted(const Frame& frame) {
    if (current_) {
        while (sampleInstant(nextSample_) < frame.completedAt) sample(current_);
    }
    std::shared_ptr<IndexedPicture> picture = unusedPicture();
    indexFrame(frame, *picture);
    current_ = std::move(picture);
}

std::shared_ptr<IndexedPicture> GifRecorder::unusedPicture() {
    for (const auto& picture : pictures_) {
        if (picture.use_count() == 1) return picture;
    }
    pictures_.push_back(std::make_shared<IndexedPicture>());
    return pictures_.back();
}

void GifRecorder::sample(const std::shared_ptr<const IndexedPicture>& picture) {
    ++nextSample_;
    if (pending_ && (pending_ == picture || pending_->shown == picture->shown)) {
        ++pendingSamples_;
        return;
    }
    flushPending();
    pending_ = picture;
    pendingSamples_ = 1;
    if (picture->reduced) ++reducedPictures_;
}

void GifRecorder::flushPending() {
    if (pending_) encoder_.add(*pending_, pendingSamples_ * gifSampleDelayCs);
    pending_.reset();
    pendingSamples_ = 0;
}

void GifRecorder::finish(EmuTime runEnd) {
    // round(runEnd / period), halves up, and at least one.
    const std::int64_t samples =
        std::max<std::int64_t>(1, (2 * runEnd + gifSamplePeriod) / (2 * gifSamplePeriod));
    while (current_ && nextSample_ < samples) sample(current_);
    // Samples taken before the end was known that round away: at most the last one, which is
    // still pending.
    const std::int64_t extra = std::min<std::int64_t>(nextSample_ - samples, pendingSamples_);
    if (extra > 0) {
        pendingSamples_ -= static_cast<int>(extra);
        if (pendingSamples_ == 0) {
            if (pending_->reduced) --reducedPictures_;
            pending_.reset();
        }
    }
    flushPending();
    encoder_.finish();
}

}  // namespace title1
