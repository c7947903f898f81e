// The command line of title1-capture.
#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/virtual_pc.h"

namespace title1 {

struct PngRequest {
    EmuTime at = 0;  // the frame completed at or after this instant
    std::string path;
};

struct CaptureOptions {
    bool help = false;
    bool version = false;
    std::optional<std::string> tracePath;
    std::vector<ScriptedKey> keys;
    std::optional<std::int64_t> loopsPerSecond;
    std::vector<PngRequest> pngs;
    bool summary = false;
    bool window = false;  // play in a window, in real time, instead of flat out
    bool stats = false;   // with window: the live run's pacing figures as JSON on stdout
};

// A bad command line; the message names the argument and what is wrong with it.
class OptionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

CaptureOptions parseOptions(std::span<const std::string_view> args);

// Checks that every output file can be created, without creating any.
void checkOutputPaths(const CaptureOptions& options);

extern const std::string_view captureUsage;

}  // namespace title1
