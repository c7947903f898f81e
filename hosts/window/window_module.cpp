// The window module's two exported entry points, around SdlWindow.
#include "hosts/window/window_module.h"

#include <cstdlib>

#include "hosts/window/sdl_window.h"
#include "hosts/window/video_driver.h"
#ifndef _WIN32
#include "hosts/window/wayland_window.h"
#endif
#include "hosts/window/window_interface.h"

namespace title1 {
namespace {

// SdlWindow as the programs see it, through the interface that crosses the module boundary.
class SdlLiveWindow final : public LiveWindow {
  public:
    explicit SdlLiveWindow(std::unique_ptr<SdlWindow> window) : window_(std::move(window)) {}

    void prepare(const Frame& frame) override { window_->prepare(frame); }
    bool present(const Frame& frame) override { return window_->present(frame); }
    bool pumpEvents(std::vector<LivePress>& presses) override {
        return window_->pumpEvents(presses);
    }
    WallNs now() override { return window_->now(); }
    void sleepUntil(WallNs t) override { window_->sleepUntil(t); }
    WallNs processCpu() override { return window_->processCpu(); }
    std::optional<std::string> displayLost() const override { return window_->displayLost(); }

  private:
    std::unique_ptr<SdlWindow> window_;
};

#ifndef _WIN32
std::optional<std::string_view> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string_view(value);
}

// Under Wayland without a graphics processor, the window of our own; true when it answered
// (opened or failed), false when SDL is to try.
bool openWaylandWindow(const char* title, FrameSaver& shots, WindowOpening& out) {
    // Only SDL's OpenGL renderer would use a graphics processor.
    if (!sdlWouldTakeWayland(environment("SDL_VIDEODRIVER"), environment("DISPLAY"),
                             environment("WAYLAND_DISPLAY"), environment("XDG_RUNTIME_DIR")) ||
        environment("SDL_RENDER_DRIVER") || gpuRenderNodeOpens()) {
        return false;
    }
    WaylandWindow::Opened opened = WaylandWindow::open(title, shots);
    if (std::holds_alternative<WaylandWindow::NoCompositor>(opened)) return false;
    if (auto* failed = std::get_if<WaylandWindow::Failed>(&opened)) {
        out.status = WindowStatus::failed;
        out.failure = std::move(failed->message);
    } else {
        out.status = WindowStatus::open;
        out.window = std::move(std::get<std::unique_ptr<WaylandWindow>>(opened));
    }
    return true;
}
#endif

}  // namespace
}  // namespace title1

extern "C" {

// The interface, where the programs read it before loading the module (module_file.h, and
// pe_image.h on Windows, whose section names have 8 bytes at most).
#ifdef _WIN32
#define TITLE1_INTERFACE_SECTION ".t1iface"
#define TITLE1_EXPORT __declspec(dllexport)
#else
#define TITLE1_INTERFACE_SECTION ".title1.interface"
#define TITLE1_EXPORT __attribute__((visibility("default")))
#endif
__attribute__((used, section(TITLE1_INTERFACE_SECTION)))
const char title1WindowModuleInterfaceNote[] = TITLE1_WINDOW_MODULE_INTERFACE;

TITLE1_EXPORT const char* title1WindowModuleInterface() {
    return title1::windowModuleInterface;
}

TITLE1_EXPORT void title1OpenWindow(const char* title, title1::FrameSaver* shots,
                                    title1::EndAtOnce endAtOnce, title1::WindowOpening* out) {
    using namespace title1;
#ifndef _WIN32
    if (openWaylandWindow(title, *shots, *out)) return;
#endif
    SdlWindow::Opened opened = SdlWindow::open(title, *shots, endAtOnce);
    if (std::holds_alternative<SdlWindow::NoDisplay>(opened)) {
        out->status = WindowStatus::noDisplay;
    } else if (auto* failed = std::get_if<SdlWindow::Failed>(&opened)) {
        out->status = WindowStatus::failed;
        out->failure = std::move(failed->message);
    } else {
        out->status = WindowStatus::open;
        out->window = std::make_unique<SdlLiveWindow>(
            std::move(std::get<std::unique_ptr<SdlWindow>>(opened)));
    }
}
}
