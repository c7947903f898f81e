#include "hosts/window/window_play.h"

#include "hosts/window/sdl_window.h"

namespace title1 {

WindowRun playInWindow(const RunOptions& options, const std::string& title) {
    SdlWindow::Opened opened = SdlWindow::open(title);
    WindowRun run;
    if (std::holds_alternative<SdlWindow::NoDisplay>(opened)) {
        run.outcome = WindowRun::Outcome::noDisplay;
    } else if (const auto* failed = std::get_if<SdlWindow::Failed>(&opened)) {
        run.outcome = WindowRun::Outcome::failed;
        run.failure = failed->message;
    } else {
        SdlWindow& window = *std::get<std::unique_ptr<SdlWindow>>(opened);
        run.live = playLive(options, window, window);
    }
    return run;
}

}  // namespace title1
