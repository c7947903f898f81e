/*
 * Turns a lone --help or --version into text on standard output and an exit status, and leaves
 * every other command line to the caller as an empty result. main asks before it reads
 * TITLE1_HOST, so a wrong value there does not keep the help from being shown.
 */
#include "hosts/title1/about.h"

#include <string>
#include <string_view>

#include "hosts/version.h"
#include "process/standard_output.h"

namespace title1 {
namespace {

// The raw string keeps its line breaks as typed, so the text must start right after the opening
// parenthesis to avoid a blank first line.
constexpr std::string_view usage = R"(usage: title1
Plays a DOS-era VGA title screen at the pace of its time: a place caption, the title word
printed cell by cell in a band of colours, three rising credit lines, a glowing background,
a framed picture and a closing curtain. The show takes no arguments.

It plays in a window when a display can be opened, otherwise in the terminal when standard
input and output are terminals, otherwise it says that there is no display and exits with
status 2. TITLE1_HOST=window or TITLE1_HOST=terminal forces one of the two. In a terminal,
TITLE1_COLOURS=24bit|256|16|8 forces a colour level and TITLE1_GRAPHICS=sixel|blocks a way of
drawing, where what the terminal says of itself would choose otherwise.

Once the speed of the machine has been measured, Esc, Enter or Space cut the show short, but
only with no Shift, Ctrl or Alt held and with Num Lock and Caps Lock off.

In the window, F11 or Alt+Enter toggles fullscreen, and F12 saves the screen as a 320x200 PNG
(title1-DATE-TIME.png, a new name each time) into $XDG_PICTURES_DIR, else the picture folder
of the XDG user dirs (~/.config/user-dirs.dirs), else the current folder; stderr says where.
The show never sees those keys.

  --help      this text (only as the sole argument)
  --version   the version (only as the sole argument)
)";

}  // namespace

std::optional<int> answerAboutRequest(int argc, const char* const* argv) {
    // The program name counts too: "title1 --help --version" gives argc 3 and plays the show.
    // argv[1] is read only past this check.
    if (argc != 2) return std::nullopt;
    const std::string_view arg = argv[1];
    if (arg != "--help" && arg != "--version") return std::nullopt;
    const std::string text = arg == "--help" ? std::string(usage) : versionText("title1");
    // A returned 0 is still a filled optional, so main exits instead of starting the show.
    return finishStandardOutputOrSay("title1", text) ? 0 : 1;
}

}  // namespace title1
