// The Windows build has no video encoder yet: a VideoRecorder there only says so, before it
// makes any file. The capture tool refuses --video before it plays (the same message).
#include <stdexcept>

#include "record/recorders/video_recorder.h"

namespace title1 {
namespace {

[[noreturn]] const std::string& refuse(const std::string&) {
    throw std::runtime_error("this build cannot record video");
}

}  // namespace

VideoRecorder::VideoRecorder(const std::string& path, PictureScale)
    : file_(refuse(path)), idleLimitMs_(0), exitLimitMs_(0) {}

VideoRecorder::~VideoRecorder() = default;

bool VideoRecorder::wantsFrame(std::int64_t, EmuTime) {
    return false;
}

void VideoRecorder::frameCompleted(const Frame&) {}

void VideoRecorder::finish() {}

void VideoRecorder::commit() {}

}  // namespace title1
