#include "hosts/window/window_play.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "hosts/window/module_file.h"
#include "hosts/window/module_library.h"
#include "hosts/window/window_interface.h"
#include "process/stop_signals.h"
#include "record/output/native_files.h"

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
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line, length);
    endNowWithStatus(1);
}

using InterfaceFunction = const char* (*)();
using OpenFunction = void (*)(const char*, FrameSaver*, EndAtOnce, WindowOpening*);

// The module beside the program (a build folder), then where an installed program finds it.
// Only these two places, both fixed by where the program itself is: no search path or variable
// can make a program load some other code.
std::vector<std::filesystem::path> moduleCandidates() {
    const std::optional<std::filesystem::path> program = programFile();
    if (!program) return {};
    const std::filesystem::path folder = program->parent_path();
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
            return {nullptr, "the window module " + native::textOf(path) + " " + *problem +
                                 "; reinstall title1"};
        }
        std::string why;
        void* handle = loadLibrary(path, why);
        if (handle == nullptr) return {nullptr, "the window module cannot be loaded: " + why};
        const auto interface = reinterpret_cast<InterfaceFunction>(
            librarySymbol(handle, "title1WindowModuleInterface"));
        const auto open = reinterpret_cast<OpenFunction>(librarySymbol(handle, "title1OpenWindow"));
        if (interface == nullptr || open == nullptr ||
            std::strcmp(interface(), windowModuleInterface) != 0) {
            return {nullptr, "the window module " + native::textOf(path) +
                                 " belongs to another build of title1; reinstall title1"};
        }
        return {open, ""};
    }
    const std::string where =
        candidates.empty() ? windowModuleFileName : native::textOf(candidates.back());
    return {nullptr, "the window module is not installed (" + where + ")"};
}

// Whether a display is named for the window: without one there is nothing to load the window
// module, and SDL under it, for.
bool displayNamed() {
#ifdef _WIN32
    return true;  // a Windows session has its desktop
#else
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
#endif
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
