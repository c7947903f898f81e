#include "hosts/window/window_play.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "hosts/window/module_file.h"
#include "hosts/window/window_interface.h"
#include "process/stop_signals.h"

namespace title1 {
namespace {

// The window, with the program's stop signals taken as the viewer's end.
class StoppableWindow final : public LiveScreen {
  public:
    explicit StoppableWindow(LiveWindow& window) : window_(window) {}
    void prepare(const Frame& frame) override { window_.prepare(frame); }
    bool present(const Frame& frame) override { return window_.present(frame); }
    bool pumpEvents(std::vector<LivePress>& presses) override {
        return window_.pumpEvents(presses) && stopSignalCaught() == 0;
    }

  private:
    LiveWindow& window_;
};

[[noreturn]] void endAtOnce(const char* line) {
    std::size_t length = 0;
    while (line[length] != '\0') ++length;
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, length);
    endNowWithStatus(1);
}

using InterfaceFunction = const char* (*)();
using OpenFunction = void (*)(const char*, FrameSaver*, EndAtOnce, WindowOpening*);

// The module beside the program (a build folder), then where an installed program finds it.
// Only these two places, both fixed by where the program itself is: no search path or variable
// can make a program load some other code.
std::vector<std::filesystem::path> moduleCandidates() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    const std::filesystem::path folder = program.parent_path();
    return {
        folder / windowModuleFileName,
        (folder / TITLE1_WINDOW_MODULE_FROM_PROGRAMS / windowModuleFileName).lexically_normal()};
}

struct LoadedModule {
    OpenFunction open = nullptr;
    std::string failure;
};

// Loaded once and kept for the life of the process: SDL's handlers and threads stay with it.
LoadedModule loadModule() {
    const std::vector<std::filesystem::path> candidates = moduleCandidates();
    for (const std::filesystem::path& path : candidates) {
        std::error_code error;
        if (!std::filesystem::exists(path, error)) continue;
        // Nothing of a file that is not this build's module is ever run.
        if (const auto problem = moduleFileProblem(path, windowModuleInterface)) {
            return {nullptr,
                    "the window module " + path.string() + " " + *problem + "; reinstall title1"};
        }
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* why = ::dlerror();
            return {nullptr, "the window module cannot be loaded: " +
                                 std::string(why != nullptr ? why : path.string())};
        }
        const auto interface =
            reinterpret_cast<InterfaceFunction>(::dlsym(handle, "title1WindowModuleInterface"));
        const auto open = reinterpret_cast<OpenFunction>(::dlsym(handle, "title1OpenWindow"));
        if (interface == nullptr || open == nullptr ||
            std::strcmp(interface(), windowModuleInterface) != 0) {
            return {nullptr, "the window module " + path.string() +
                                 " belongs to another build of title1; reinstall title1"};
        }
        return {open, ""};
    }
    const std::string where =
        candidates.empty() ? windowModuleFileName : candidates.back().string();
    return {nullptr, "the window module is not installed (" + where + ")"};
}

// Whether a display is named for the window: without one there is nothing to load the window
// module, and SDL under it, for.
bool displayNamed() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

}  // namespace

PlayWindow::PlayWindow(const std::string& title) : shots_(title) {
    if (!displayNamed()) return;  // Status::noDisplay, as the module would say
    static const LoadedModule module = loadModule();
    if (module.open == nullptr) {
        status_ = Status::unavailable;
        failure_ = module.failure;
        return;
    }
    WindowOpening opening;
    module.open(title.c_str(), &shots_, endAtOnce, &opening);
    status_ = opening.status;
    failure_ = std::move(opening.failure);
    window_ = std::move(opening.window);
}

PlayWindow::~PlayWindow() = default;

LiveRunResult PlayWindow::play(const RunOptions& options) {
    LiveRunResult result;
    {
        // A stop signal asks, and the show ends at its next frame boundary, where the program
        // owns them; elsewhere SDL turns SIGINT and SIGTERM into a close.
        std::optional<StopAnswerer> answerer;
        if (stopSignalsInstalled()) answerer.emplace();
        StoppableWindow screen(*window_);
        result = playLive(options, screen, *window_);
    }
    displayLost_ = window_->displayLost();
    window_.reset();
    status_ = Status::failed;
    failure_ = "the window has closed";
    return result;
}

}  // namespace title1
