// Records every scan-out frame into a video through the ffmpeg program: raw 320x200 RGB frames
// down a pipe at the scan-out's exact rate, 25,175,000 / 359,200 Hz (70.086), upscaled by
// nearest neighbour before the encoder so that pixel art does not smear, tagged BT.709, H.264
// in MP4 whatever the file's extension says. ffmpeg is started with an argument vector, never
// through a shell (encoder_process.h: how, and how it is found, on each system), and writes a
// temporary file that commit() renames; its messages are kept apart and the last one is quoted
// if it fails. Its exit status 0 is not taken on trust: the
// file must be a complete MP4 (mp4_check.h) before it gets its name. ffmpeg cannot hold the
// tool for ever: one that takes no byte of the frames for 30 s, or that has not ended 60 s
// (and a second per minute of video) after the last frame, is killed and the recording fails.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/frame.h"
#include "record/encode/picture_scale.h"
#include "record/output/output_file.h"
#include "record/recorders/encoder_process.h"

namespace title1 {

// ffmpeg's arguments after the program name, writing outputPath.
std::vector<std::string> ffmpegArguments(PictureScale scale, const std::string& outputPath);

class VideoRecorder : public FrameSink {
  public:
    // Starts ffmpeg. Throws std::runtime_error naming the file when it cannot, and saying to
    // install ffmpeg when it is missing.
    VideoRecorder(const std::string& path, PictureScale scale);
    ~VideoRecorder() override;
    VideoRecorder(const VideoRecorder&) = delete;
    VideoRecorder& operator=(const VideoRecorder&) = delete;

    bool wantsFrame(std::int64_t index, EmuTime completesAt) override;
    void frameCompleted(const Frame& frame) override;

    // Ends the input and waits for ffmpeg. Throws std::runtime_error naming the file and the
    // cause.
    void finish();
    // Moves the finished file under its name.
    void commit();

    int framesWritten() const { return written_; }

  private:
    std::string ffmpegMessage() const;

    OutputFile file_;
    std::unique_ptr<EncoderProcess> encoder_;
    std::vector<std::uint8_t> packed_;
    int written_ = 0;
    std::string error_;
    std::int64_t idleLimitMs_;   // the most ffmpeg may go without taking a byte
    std::int64_t exitLimitMs_;   // the most it may take to end after the last frame, at the least
    bool endedStalled_ = false;  // killed for taking no frame
};

}  // namespace title1
