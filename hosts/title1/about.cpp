#include "hosts/title1/about.h"

#include <string>
#include <string_view>

#include "hosts/version.h"
#include "process/standard_output.h"

namespace title1 {
namespace {

constexpr std::string_view usage = R"(usage: title1
Plays a DOS-era VGA title screen at the pace of its time: a place caption, the title word
printed cell by cell in a band of colours, three rising credit lines, a glowing background,
a framed picture and a closing curtain. The show takes no arguments.

It plays in a window when a display can be opened, otherwise in the terminal when standard
input and output are terminals, otherwise it says that there is no display and exits with
status 2.

Skip keys:
  Once the speed of the machine has been measured, Esc, Enter or Space cut the show short.
  In a window they count only with no Shift, Ctrl or Alt held and with Num Lock and Caps Lock
  off, as on the PC: with Num Lock on, Esc does not skip. A terminal cannot tell the shift
  state, so in a terminal they always count as pressed with none.

Window keys:
  F11 or Alt+Enter toggles fullscreen, and F12 saves the screen as a 320x200 PNG
  (title1-DATE-TIME.png, a new name each time) into $XDG_PICTURES_DIR, else the picture
  folder of the XDG user dirs (~/.config/user-dirs.dirs), else the current folder; stderr
  says where. The show never sees those keys.

Terminal colours:
  24-bit when COLORTERM is truecolor or 24bit, the terminfo entry has the RGB or Tc flag, or
  the terminal reports back a 24-bit colour it was given; 256 when the entry's colors is 256
  or the terminal reports back a 256-colour index for it; 88, 16 or 8 when the entry says so;
  and for an entry without colours a picture in the terminal's own two colours. GNU screen
  before version 5 never gets 24-bit.

Options:
  --help      this text (only as the sole argument)
  --version   the version (only as the sole argument)

Environment:
  DISPLAY, WAYLAND_DISPLAY  the display the window opens on
  TITLE1_HOST               window or terminal: play only there (unset: a window, else the
                            terminal)
  TITLE1_COLOURS            24bit, 256, 88, 16, 8 or mono: the terminal's colour level,
                            whatever it says
  TITLE1_GRAPHICS           kitty, sixel or blocks: the terminal's way of drawing
  TERM                      the terminfo entry; unset or dumb: the terminal is not used
  COLORTERM                 truecolor or 24bit: 24-bit colour in the terminal
  SDL_VIDEODRIVER           the window's video driver; SDL's offscreen and dummy count as no
                            display unless named here
  SDL_RENDER_DRIVER         the window's renderer (opengl, software...)
  XDG_PICTURES_DIR          where F12 saves, when it is an existing folder
)";

}  // namespace

std::optional<int> answerAboutRequest(int argc, const char* const* argv) {
    if (argc != 2) return std::nullopt;
    const std::string_view arg = argv[1];
    if (arg != "--help" && arg != "--version") return std::nullopt;
    const std::string text = arg == "--help" ? std::string(usage) : versionText("title1");
    return finishStandardOutputOrSay("title1", text) ? 0 : 1;
}

}  // namespace title1
