// The window's screenshot key: the frame on screen saved as a PNG made exactly as
// `title1-capture --png` makes a still (320x200, indexed when the frame was scanned with one
// palette, RGB otherwise), so that a shot is the screen itself, not the window's scaled copy.
//
// It goes into the picture folder ($XDG_PICTURES_DIR, or the XDG user dirs' picture folder),
// or the current folder when there is none, under a new name (PROGRAM-YYYYMMDD-HHMMSS.png, a
// number added when that is taken). Written into a new temporary file made in that folder
// itself (mode 0666 less the umask), then given a name nothing has by a hard link (a rename that
// replaces nothing where there are none), which never opens, follows or replaces whatever is at
// a name: a file, a link, a FIFO or a device there makes the shot take the next name. The writing
// runs beside the show, so that a shot never holds up a frame, and the program's end waits for it
// only a moment.
#pragma once

#include <chrono>
#include <functional>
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
    // What writes one shot and returns its path: by default saveScreenshot into pictureFolder().
    using Writer = std::function<std::string(const Frame& frame, const std::string& program)>;

    explicit Screenshots(std::string program, Writer writer = {},
                         std::chrono::milliseconds longestWait = std::chrono::seconds(2));
    // Waits for the shots still being written, longestWait at most; one still held up then (a
    // file system that does not answer) is given up, with one line.
    ~Screenshots() override;
    Screenshots(const Screenshots&) = delete;
    Screenshots& operator=(const Screenshots&) = delete;

    void save(const Frame& frame) override;

  private:
    struct Writing;
    std::string program_;
    Writer writer_;
    std::chrono::milliseconds longestWait_;
    std::shared_ptr<Writing> writing_;
};

}  // namespace title1
