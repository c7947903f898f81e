/*
 * Turns the command line into CaptureOptions and checks, before an output is opened, that the
 * named files can be written and do not collide. parseOptions reads the arguments from left to
 * right and tests the combinations once all are known; checkOutputPaths then compares the outputs
 * by what they are on disk. Both report a problem as OptionError, which captureMain prints before
 * it returns the not-started status. writesFiles and pictureScale answer later questions about the
 * finished options, so that the callers need not repeat the rules.
 */
#include "hosts/capture/options.h"

#include <algorithm>

#include <charconv>
#include <filesystem>
#include <utility>

#include "hosts/headless/pass_cost.h"
#include "record/keys/key_spec.h"
#include "record/output/native_files.h"
#include "record/output/output_file.h"

namespace title1 {

// The limits in this text are written by hand, while parseOptions tests against maxLoopsPerSecond
// and maxScale: a change to either constant needs a change here, and for the loops in the error
// message below as well.
const std::string_view captureUsage = R"(usage: title1-capture [OPTION]...
Plays the title on the headless virtual PC, or live with --window in a window or with
--terminal in this terminal, and records it.

  --trace FILE                every operation and happening as JSON Lines
  --key NAME[+MOD...]@SECONDS
                              a key press at an emulated time; repeatable.
                              NAME: esc, enter, space, kp-enter or a scan code 0-255;
                              MOD: shift, ctrl, alt, numlock, capslock, scrolllock
                              (names in any case); SECONDS: 2, 2.5, .5 (to the ns)
  --loops-per-second N        make the speed calibration measure exactly N (0-1000000)
  --png SECONDS:FILE          the frame completed at or after SECONDS, as a PNG; repeatable
  --gif FILE                  the whole run as a looping animated GIF, 50 pictures a second
  --frames FOLDER             every scan-out frame as FOLDER/frame-00000.png ..., as --png
  --video FILE                every frame as H.264 in MP4 at 70.086 Hz, through ffmpeg
  --scale N                   pictures N times across and down, 1-8 (GIF 2, PNG 1)
  --aspect                    pictures 5 across and 6 down, 1600x1200: the 4:3 screen
                              (the video's default)
  --summary                   the run's phases, frames and duration as JSON on stdout
  --window                    play in a window at the show's own pace, with live keys too
  --terminal                  play in this terminal at the show's own pace, with live keys too
  --stats                     with --window or --terminal: pacing, CPU use and key latency as
                              JSON on stdout; in a terminal also the bytes written, the
                              pictures dropped, the colours and the way of drawing
  --help                      this text
  --version                   the version

Skip keys:
  Once the speed has been measured, Esc, Enter and Space skip to the closing curtain, but only
  with no Shift, Ctrl or Alt and with Num Lock and Caps Lock off: --key esc+numlock@2.5 is
  ignored. Live presses reach the show at the next frame boundary under the same rule; a
  terminal cannot tell the shift state, so with --terminal they always count as pressed with
  none.

Terminal colours:
  With --terminal: 24-bit when COLORTERM is truecolor or 24bit, the terminfo entry has the RGB
  or Tc flag, or the terminal reports back a 24-bit colour it was given; 256 when the entry's
  colors is 256 or the terminal reports back a 256-colour index for it; 88, 16 or 8 when the
  entry says so; and for an entry without colours a picture in the terminal's own two colours.
  GNU screen before version 5 never gets 24-bit.

Environment:
  TITLE1_COLOURS              24bit, 256, 88, 16, 8 or mono: the terminal's colour level,
                              whatever it says
  TITLE1_GRAPHICS             kitty, sixel or blocks: the terminal's way of drawing
  TERM                        the terminfo entry; unset or dumb: --terminal cannot play
  COLORTERM                   truecolor or 24bit: 24-bit colour with --terminal
  SDL_VIDEODRIVER             the window's video driver; SDL's offscreen and dummy count as no
                              display unless named here
  SDL_RENDER_DRIVER           the window's renderer (opengl, software...)
)";

namespace {

// Quotes inside the text are not escaped; the result is meant for messages only.
std::string inQuotes(std::string_view text) {
    // Built by appending: GCC 12 at -O3 misreports `"literal" + std::string` (-Wrestrict).
    std::string quoted = "'";
    quoted += text;
    quoted += '\'';
    return quoted;
}

}  // namespace

// Stops at the first bad argument. --help does not end the parsing, so an unknown argument after
// it is still an error.
CaptureOptions parseOptions(std::span<const std::string_view> args) {
    CaptureOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Takes the next argument whatever it looks like, so "--trace --gif" names a file "--gif".
        // It advances the loop's own index, which keeps the value from being read again as an
        // option; arg is a copy and still names the option in later messages.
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
        } else if (arg == "--terminal") {
            options.terminal = true;
        } else if (arg == "--stats") {
            options.stats = true;
        } else if (arg == "--trace") {
            // An output has room for one path, so a second is refused rather than silently
            // replacing the first. Plain switches such as --summary may be repeated without
            // effect.
            if (options.tracePath) throw OptionError("--trace: given twice");
            const std::string_view path = value();
            if (path.empty()) throw OptionError("--trace: empty file name");
            options.tracePath = std::string(path);
        } else if (arg == "--key") {
            const std::string_view spec = value();
            // captureMain catches only OptionError around the parsing, so the key parser's
            // exception is translated here, with the whole specification added to its message.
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
            // The end test refuses trailing text such as "12x", which from_chars alone would read
            // as 12. Empty text and numbers too large for the type arrive as an error code.
            if (error != std::errc{} || end != text.data() + text.size() || n < 0 ||
                n > maxLoopsPerSecond) {
                throw OptionError("--loops-per-second " + inQuotes(text) +
                                  ": expected a whole number from 0 to 1000000");
            }
            options.loopsPerSecond = n;
        } else if (arg == "--png") {
            const std::string_view spec = value();
            // Split at the first colon, so the file name may hold more of them: "4.9:C:\a.png"
            // gives 4.9 and "C:\a.png".
            const auto colon = spec.find(':');
            const auto at = colon == std::string_view::npos ? std::nullopt
                                                            : parseSeconds(spec.substr(0, colon));
            // Without a colon the time is empty, so the throw comes before colon + 1 could wrap
            // round to 0 and take the whole text as the name.
            if (!at || colon + 1 >= spec.size()) {
                throw OptionError("--png " + inQuotes(spec) + ": expected SECONDS:FILE");
            }
            options.pngs.push_back({*at, std::string(spec.substr(colon + 1))});
        } else if (arg == "--gif" || arg == "--frames" || arg == "--video") {
            // A reference to the chosen member, so that one set of checks serves all three options
            // and the assignment below lands in the right place.
            std::optional<std::string>& path = arg == "--gif"      ? options.gifPath
                                               : arg == "--frames" ? options.framesFolder
                                                                   : options.videoPath;
            if (path) throw OptionError(std::string(arg) + ": given twice");
            const std::string_view name = value();
            if (name.empty()) throw OptionError(std::string(arg) + ": empty name");
            path = std::string(name);
        } else if (arg == "--scale") {
            if (options.scale) throw OptionError("--scale: given twice");
            const std::string_view text = value();
            int n = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
            if (error != std::errc{} || end != text.data() + text.size() || n < 1 || n > maxScale) {
                throw OptionError("--scale " + inQuotes(text) +
                                  ": expected a whole number from 1 to " +
                                  std::to_string(maxScale));
            }
            options.scale = n;
        } else if (arg == "--aspect") {
            if (options.aspect) throw OptionError("--aspect: given twice");
            options.aspect = true;
        } else {
            throw OptionError(inQuotes(arg) + ": unknown argument (see --help)");
        }
    }
    // Tested after the loop so that the order of the arguments does not matter. pictureScale would
    // let --aspect win, and the scale asked for would be dropped without a word.
    if (options.scale && options.aspect) {
        throw OptionError("--scale and --aspect: give one of them (--aspect is a scale, 5x6)");
    }
    if (options.window && options.terminal) {
        throw OptionError("--window and --terminal: give one of them");
    }
    if (options.stats && !options.window && !options.terminal) {
        throw OptionError(
            "--stats: only with --window or --terminal (a headless run keeps no wall time)");
    }
    return options;
}

// Decides in main how a stop signal is treated and whether a show cut short counts as a failed
// recording. A new kind of output has to be added here, or stopping it would be handled as the end
// of a run that only plays.
bool writesFiles(const CaptureOptions& options) {
    return options.tracePath || !options.pngs.empty() || options.gifPath || options.framesFolder ||
           options.videoPath;
}

// --aspect goes first, then --scale, used for both directions (3 gives 3 by 3), and last the
// default each recorder passes for itself. The result is the same for every output only when one
// of the two options is given.
PictureScale pictureScale(const CaptureOptions& options, PictureScale outputDefault) {
    if (options.aspect) return aspectScale;
    if (options.scale) return {*options.scale, *options.scale};
    return outputDefault;
}

namespace {

// What an output is on disk, so that two names for one file are found whatever their spelling:
// the file's identity (device and inode) when it exists, and always its folder's with the name in
// it (after following links), which also tells apart two names of a file yet to be made.
struct OutputIdentity {
    // Empty while the file does not exist; the folder and name then have to tell it apart.
    std::optional<native::FileIdentity> file;
    native::FileIdentity folder{};
    std::string name;
    std::string what;  // the option and the name as given, for messages

    // The first test finds two names of one existing file, such as hard links. It needs the check
    // that file is set, because two empty optionals compare equal and any two files yet to be made
    // would otherwise match. The second test covers those by folder and name.
    bool sameAs(const OutputIdentity& other) const {
        return (file && file == other.file) ||
               (folder == other.folder && native::sameName(name, other.name));
    }
};

std::optional<native::FileIdentity> fileIdentity(const std::filesystem::path& path) {
    return native::fileIdentity(native::textOf(path));
}

// A name a numbered frame takes: "frame-" and at least five digits, ".png".
bool isFrameFileName(const std::string& name) {
    constexpr std::string_view prefix = "frame-", suffix = ".png";
    // The shortest match is 6 + 5 + 4 = 15 characters, as in "frame-00000.png". The length is
    // tested first so that prefix and suffix cannot overlap and the subtraction below cannot wrap.
    // Longer numbers such as "frame-100000.png" match too.
    if (name.size() < prefix.size() + 5 + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix)) {
        return false;
    }
    const std::string_view digits =
        std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Needs the options as parseOptions returns them and runs before the outputs are opened. Each path
// goes through check, which compares it with those already accepted and then adds it to them, so
// every pair of recorded outputs is compared once.
void checkOutputPaths(const CaptureOptions& options) {
    namespace fs = std::filesystem;
    std::vector<OutputIdentity> named;
    std::optional<native::FileIdentity> framesFolder;  // an existing --frames folder
    std::string framesWhat;
    auto check = [&](std::string_view option, const std::string& path, bool folder) {
        const std::string what = std::string(option) + " " + inQuotes(path);
        // The name written: a file output follows its links to the end, as OutputFile does.
        const fs::path file = native::pathOf(folder ? path : followLinks(path));
        // Given to the filesystem calls so that they do not throw. It is not read: a path that
        // cannot be examined yields a status that is neither a link nor a directory, and the tests
        // on the folder below decide.
        std::error_code error;
        // The links have been followed already, so a path that is still a link means that the
        // following gave up. symlink_status looks at the link itself, where status would go
        // through it.
        if (!folder && fs::is_symlink(fs::symlink_status(file, error))) {
            throw OptionError(what + ": more than " + std::to_string(maxSymbolicLinks) +
                              " symbolic links in a row, or a loop of them");
        }
        const fs::file_status status = fs::status(file, error);
        if (!folder && fs::is_directory(status)) throw OptionError(what + ": is a directory");
        // A frames folder that does not exist yet is accepted here; only its parent has to be
        // there.
        if (folder && fs::exists(status) && !fs::is_directory(status)) {
            throw OptionError(what + ": is not a folder");
        }
        // A device or a pipe is written in place; anything else is made in its folder.
        const bool inPlace = !folder && native::isDevice(native::textOf(file));
        // Not normalised by its text: "link/../a.gif" is where the link's target's parent is.
        fs::path written = file;
        // "out/" has an empty last part, and its parent would be "out" itself. Dropping the slash
        // makes the name "out" and the folder the one that holds it. The root has no relative part
        // and is left as it is.
        if (!written.has_filename() && written.has_relative_path()) written = written.parent_path();
        // A bare name such as "a.gif" has no parent path, so the current folder stands in for it.
        const fs::path parent = written.has_parent_path() ? written.parent_path() : fs::path(".");
        const auto parentIdentity = fileIdentity(parent);
        // A target written in place needs only to be writable itself; any other needs a writable
        // folder, since a new file is made there. This test also guarantees that parentIdentity is
        // set where it is dereferenced below.
        if (inPlace ? !native::isWritable(native::textOf(file))
                    : !parentIdentity || !fs::is_directory(parent, error) ||
                          !native::isWritableFolder(native::textOf(parent))) {
            throw OptionError(what + (inPlace ? ": is not writable"
                                              : ": its folder does not exist or is not writable"));
        }
        if (inPlace) return;  // /dev/null may take several outputs
        OutputIdentity identity{fileIdentity(file), *parentIdentity,
                                native::textOf(written.filename()), what};
        if (folder) {
            // Stays empty for a folder yet to be made. No file can be inside that one: its parent
            // folder would be missing, and the test above refuses it.
            framesFolder = identity.file;
            framesWhat = what;
        } else if (framesFolder && identity.folder == *framesFolder &&
                   isFrameFileName(identity.name)) {
            throw OptionError(what + ": inside " + framesWhat + ", at a name its frames take");
        }
        // Applies between outputs of the same kind as well: two --png requests for one file are
        // refused, since the second picture would replace the first.
        for (const OutputIdentity& other : named) {
            if (!identity.sameAs(other)) continue;
            std::string message = what + ": the same file as ";
            message += other.what;
            throw OptionError(message);
        }
        named.push_back(std::move(identity));
    };
    // The frames folder first, so that a file inside it is checked against it.
    if (options.framesFolder) check("--frames", *options.framesFolder, true);
    // Among the remaining outputs the order matters only for the message: the one checked later is
    // reported as the same file as the earlier one.
    if (options.tracePath) check("--trace", *options.tracePath, false);
    for (const PngRequest& png : options.pngs) check("--png", png.path, false);
    if (options.gifPath) check("--gif", *options.gifPath, false);
    if (options.videoPath) check("--video", *options.videoPath, false);
}

}  // namespace title1
