#include "hosts/window/window_play.h"

#include "hosts/window/sdl_window.h"

namespace title1 {

PlayWindow::PlayWindow(const std::string& title) {
    SdlWindow::Opened opened = SdlWindow::open(title);
    if (std::holds_alternative<SdlWindow::NoDisplay>(opened)) {
        status_ = Status::noDisplay;
    } else if (const auto* failed = std::get_if<SdlWindow::Failed>(&opened)) {
        status_ = Status::failed;
        failure_ = failed->message;
    } else {
        status_ = Status::open;
        window_ = std::move(std::get<std::unique_ptr<SdlWindow>>(opened));
    }
}

PlayWindow::~PlayWindow() = default;

LiveRunResult PlayWindow::play(const RunOptions& options) {
    LiveRunResult result = playLive(options, *window_, *window_);
    window_.reset();
    status_ = Status::failed;
    failure_ = "the window has closed";
    return result;
}

}  // namespace title1
