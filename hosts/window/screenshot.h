// The window's screenshot key: the frame on screen saved as a PNG made exactly as
// `title1-capture --png` makes a still (320x200, indexed when the frame was scanned with one
// palette, RGB otherwise), so that a shot is the screen itself, not the window's scaled copy.
//
// It goes into the picture folder ($XDG_PICTURES_DIR, or the XDG user dirs' picture folder),
// or the current folder when there is none, under a new name (PROGRAM-YYYYMMDD-HHMMSS.png, a
// number added when that is taken). Written as every output of the programs is: into a
// temporary file in that folder (mode 0666 less the umask), then given its name by a hard link,
// which never replaces a file another shot or program made meanwhile. The writing runs beside
// the show, so that a shot never holds up a frame.
#pragma once

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/window/window_module.h"
#include "platform/frame.h"

namespace title1 {

// The folder named by XDG_PICTURES_DIR in the text of a user-dirs.dirs file, with "$HOME" at
// its start replaced by `home` (no other expansion: the file is never run by a shell). nullopt
// when the file names none, names it in a form the file's own writer never writes, or names the
// home folder itself, which is how a user turns the folder off.
std::optional<std::string> picturesDirFromUserDirs(std::string_view text, std::string_view home);

// Where a shot goes: $XDG_PICTURES_DIR, else the user dirs' picture folder
// ($XDG_CONFIG_HOME/user-dirs.dirs, by default ~/.config/user-dirs.dirs), each only when it is an
// existing folder; else the current folder, ".".
std::string pictureFolder();

// Writes `frame` as a new PNG named after `program` in `folder`; returns its path. Throws
// std::runtime_error with a one-line reason.
std::string saveScreenshot(const Frame& frame, const std::string& folder,
                           const std::string& program);

// Saves shots in the background and says on stderr, in one line, where each went or why not.
class Screenshots final : public FrameSaver {
  public:
    explicit Screenshots(std::string program) : program_(std::move(program)) {}
    // Waits for the shots still being written.
    ~Screenshots() override;
    Screenshots(const Screenshots&) = delete;
    Screenshots& operator=(const Screenshots&) = delete;

    void save(const Frame& frame) override;

  private:
    std::string program_;
    std::vector<std::future<void>> writing_;
};

}  // namespace title1
