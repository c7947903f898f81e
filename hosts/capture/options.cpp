#include "hosts/capture/options.h"

#include <unistd.h>

#include <charconv>
#include <filesystem>

#include "hosts/capture/key_spec.h"
#include "hosts/headless/pass_cost.h"

namespace title1 {

const std::string_view captureUsage = R"(usage: title1-capture [OPTION]...
Plays the title on the headless virtual PC, or with --window in a window, and records it.

  --trace FILE                every operation and happening as JSON Lines
  --key NAME[+MOD...]@SECONDS a key press at an emulated time; repeatable.
                              NAME: esc, enter, space, kp-enter or a scan code 0-255;
                              MOD: shift, ctrl, alt, numlock, capslock, scrolllock
  --loops-per-second N        make the speed calibration measure exactly N (0-1000000)
  --png SECONDS:FILE          the frame completed at or after SECONDS, as a PNG; repeatable
  --summary                   the run's phases, frames and duration as JSON on stdout
  --window                    play in a window at the show's own pace, with live keys too
  --stats                     with --window: pacing, CPU use and key latency as JSON on stdout
  --help                      this text
  --version                   the version
)";

namespace {

std::string inQuotes(std::string_view text) {
    return "'" + std::string(text) + "'";
}

}  // namespace

CaptureOptions parseOptions(std::span<const std::string_view> args) {
    CaptureOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        auto value = [&]() -> std::string_view {
            if (i + 1 >= args.size()) throw OptionError(std::string(arg) + ": missing value");
            return args[++i];
        };
        if (arg == "--help") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--summary") {
            options.summary = true;
        } else if (arg == "--window") {
            options.window = true;
        } else if (arg == "--stats") {
            options.stats = true;
        } else if (arg == "--trace") {
            if (options.tracePath) throw OptionError("--trace: given twice");
            const std::string_view path = value();
            if (path.empty()) throw OptionError("--trace: empty file name");
            options.tracePath = std::string(path);
        } else if (arg == "--key") {
            const std::string_view spec = value();
            try {
                options.keys.push_back(parseKeySpec(spec));
            } catch (const std::invalid_argument& error) {
                throw OptionError("--key " + inQuotes(spec) + ": " + error.what());
            }
        } else if (arg == "--loops-per-second") {
            if (options.loopsPerSecond) throw OptionError("--loops-per-second: given twice");
            const std::string_view text = value();
            std::int64_t n = -1;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
            if (error != std::errc{} || end != text.data() + text.size() || n < 0 ||
                n > maxLoopsPerSecond) {
                throw OptionError("--loops-per-second " + inQuotes(text) +
                                  ": expected a whole number from 0 to 1000000");
            }
            options.loopsPerSecond = n;
        } else if (arg == "--png") {
            const std::string_view spec = value();
            const auto colon = spec.find(':');
            const auto at = colon == std::string_view::npos ? std::nullopt
                                                            : parseSeconds(spec.substr(0, colon));
            if (!at || colon + 1 >= spec.size()) {
                throw OptionError("--png " + inQuotes(spec) + ": expected SECONDS:FILE");
            }
            options.pngs.push_back({*at, std::string(spec.substr(colon + 1))});
        } else {
            throw OptionError(inQuotes(arg) + ": unknown argument (see --help)");
        }
    }
    if (options.stats && !options.window) {
        throw OptionError("--stats: only with --window (a headless run keeps no wall time)");
    }
    return options;
}

void checkOutputPaths(const CaptureOptions& options) {
    auto check = [](std::string_view option, const std::string& path) {
        const std::filesystem::path file(path);
        std::error_code error;
        if (std::filesystem::is_directory(file, error)) {
            throw OptionError(std::string(option) + " " + inQuotes(path) + ": is a directory");
        }
        const auto parent =
            file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
        if (!std::filesystem::is_directory(parent, error) ||
            ::access(parent.c_str(), W_OK | X_OK) != 0) {
            throw OptionError(std::string(option) + " " + inQuotes(path) +
                              ": its folder does not exist or is not writable");
        }
    };
    if (options.tracePath) check("--trace", *options.tracePath);
    for (const PngRequest& png : options.pngs) check("--png", png.path);
}

}  // namespace title1
