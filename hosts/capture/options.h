// The command line of title1-capture.
#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/virtual_pc.h"
#include "record/encode/picture_scale.h"
#include "record/recorders/png_recorder.h"

namespace title1 {

struct CaptureOptions {
    bool help = false;
    bool version = false;
    std::optional<std::string> tracePath;
    std::vector<ScriptedKey> keys;
    std::optional<std::int64_t> loopsPerSecond;
    std::vector<PngRequest> pngs;
    bool summary = false;
    bool window = false;    // play in a window, in real time, instead of flat out
    bool terminal = false;  // play in this terminal, in real time, instead of flat out
    bool stats = false;     // with window or terminal: the live run's figures as JSON on stdout
    std::optional<std::string> gifPath;
    std::optional<std::string> framesFolder;
    std::optional<std::string> videoPath;
    std::optional<int> scale;  // --scale N: every picture N times across and down
    bool aspect = false;       // --aspect: every picture 5 across and 6 down (4:3)
};

// Whether the command line asks for any file (a trace, stills, a GIF, frames, a video), which
// makes a run a recording.
bool writesFiles(const CaptureOptions& options);

// The scale of a picture output: --scale or --aspect when given, otherwise its own default.
PictureScale pictureScale(const CaptureOptions& options, PictureScale outputDefault);
constexpr PictureScale gifDefaultScale{2, 2};
constexpr PictureScale videoDefaultScale = aspectScale;
constexpr PictureScale pngDefaultScale{1, 1};

// A bad command line; the message names the argument and what is wrong with it.
class OptionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

CaptureOptions parseOptions(std::span<const std::string_view> args);

// Checks that every output can be created, without creating any, and that no two outputs
// name the same file.
void checkOutputPaths(const CaptureOptions& options);

extern const std::string_view captureUsage;

}  // namespace title1
