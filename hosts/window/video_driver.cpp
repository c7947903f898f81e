/*
 * Small decisions about display and renderer, nearly all worked out from the names and flags
 * passed in; only the render node check touches the system. An environment value that is set but
 * empty is treated like one that is unset.
 */
#include "hosts/window/video_driver.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace title1 {
namespace {

// SDL matches driver names without regard to case.
bool sameName(std::string_view a, std::string_view b) {
    // Taken as unsigned char because std::tolower is undefined for negative values other than EOF.
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// Items are compared whole, with spaces kept, and an empty list names nothing.
bool listNames(std::string_view list, std::string_view name) {
    while (!list.empty()) {
        const auto comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        if (sameName(item, name)) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace

bool isNoDisplayDriver(std::string_view chosen, std::optional<std::string_view> requested) {
    if (chosen != "offscreen" && chosen != "dummy") return false;
    // With "x11,dummy" requested, a chosen "dummy" counts as a display; with nothing requested it
    // does not.
    return !requested || !listNames(*requested, chosen);
}

bool waylandUnreachable(std::optional<std::string_view> xdgRuntimeDir,
                        std::optional<std::string_view> waylandDisplay) {
    if (xdgRuntimeDir && !xdgRuntimeDir->empty()) return false;
    // A relative name such as "wayland-0" is looked up inside the runtime directory, so it is no
    // use without one.
    return !waylandDisplay || !waylandDisplay->starts_with('/');
}

bool sdlWouldTakeWayland(std::optional<std::string_view> videoDriver,
                         std::optional<std::string_view> x11Display,
                         std::optional<std::string_view> waylandDisplay,
                         std::optional<std::string_view> xdgRuntimeDir) {
    if (waylandUnreachable(xdgRuntimeDir, waylandDisplay)) return false;
    if (videoDriver && !videoDriver->empty()) {
        // Only the first name counts: "x11,wayland" gives false.
        return sameName(videoDriver->substr(0, videoDriver->find(',')), "wayland");
    }
    return (!x11Display || x11Display->empty()) && waylandDisplay && !waylandDisplay->empty();
}

bool worthTryingGpu(bool renderDriverNamed, bool renderNodeOpens,
                    std::optional<bool> serverDirect) {
    if (renderDriverNamed) return true;
    // A server that was not asked does not rule the GPU out.
    return renderNodeOpens && serverDirect.value_or(true);
}

bool gpuRenderNodeOpens() {
#ifdef _WIN32
    return false;  // no render nodes; SDL_RENDER_DRIVER names a renderer (direct3d, opengl...)
#else
    std::error_code error;
    // With the error code overload, a missing directory gives an empty loop instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        if (!entry.path().filename().string().starts_with("renderD")) continue;
        // Opened for real, since a node may exist without this user having access to it.
        const int fd = ::open(entry.path().c_str(), O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
    }
    return false;
#endif
}

// Looks for each name at every position, as renderer strings usually carry more text, such as a
// version, around it.
bool isCpuRasteriser(std::string_view glRenderer) {
    for (std::string_view name : {"llvmpipe", "softpipe", "software", "swr"}) {
        for (std::size_t at = 0; at + name.size() <= glRenderer.size(); ++at) {
            if (sameName(glRenderer.substr(at, name.size()), name)) return true;
        }
    }
    return false;
}

}  // namespace title1
