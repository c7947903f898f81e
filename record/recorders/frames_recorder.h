// Records every scan-out frame as a numbered PNG (frame-00000.png, ... by the frame's index),
// each 8-bit RGB, so that the sequence is of one kind for the tools that read it (a still of
// a frame scanned with one palette is indexed; its pixels are the same). The files are written into
// a temporary folder; commit() moves them into the folder asked for, which is created if missing.
// Until then nothing appears under its name, and a failure or a signal removes the temporary folder
// with what it holds.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/frame.h"
#include "record/encode/picture_scale.h"

namespace title1 {

class FramesRecorder : public FrameSink {
  public:
    // Throws std::runtime_error naming the folder when it cannot be made.
    FramesRecorder(std::string folder, PictureScale scale);
    ~FramesRecorder() override;
    FramesRecorder(const FramesRecorder&) = delete;
    FramesRecorder& operator=(const FramesRecorder&) = delete;

    bool wantsFrame(std::int64_t index, EmuTime completesAt) override;
    void frameCompleted(const Frame& frame) override;

    // Throws std::runtime_error naming the file that could not be written.
    void finish() const;
    // Moves the files under the folder's name. Throws std::runtime_error naming what failed.
    void commit();

    int framesWritten() const { return written_; }

  private:
    std::string fileIn(const std::string& folder, int index) const;
    void removeStaging();

    std::string folder_;
    std::string staging_;
    bool folderExisted_ = false;
    PictureScale scale_;
    std::atomic<int> namedFiles_{0};  // frame files that may exist in the staging folder
    int cleanupSlot_ = -1;
    int written_ = 0;
    std::string error_;
    bool committed_ = false;
};

}  // namespace title1
