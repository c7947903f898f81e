#include "hosts/window/display_loss.h"

#include <X11/Xlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client-core.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace title1 {
namespace {

// Xlib's handler is one for the whole process, so its state is too.
std::atomic<Display*> watched{nullptr};
std::atomic<bool> watchedLost{false};
using EndAtOnce = void (*)(const char* line);
std::atomic<EndAtOnce> endHook{nullptr};
std::string programName;  // set before any connection is made, read by the handler only

std::string lostConnectionLine(std::string_view displayName) {
    return "lost the connection to the display " + std::string(displayName);
}

int onLostConnection(Display* display) {
    if (display != nullptr && display == watched.load()) {
        watchedLost.store(true);
        return 0;  // on to the connection's exit handler, which returns
    }
    // Xlib exits as soon as this returns: end here, the program's way.
    const std::string line = programName + ": " +
                             lostConnectionLine(display != nullptr ? DisplayString(display) : "") +
                             "\n";
    if (const EndAtOnce end = endHook.load()) end(line.c_str());
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    _exit(1);
}

void onWatchedExit(Display* /*display*/, void* /*data*/) {
    // Returning leaves the connection dead and every call on it returning at once.
}

bool acceptsConnections(const std::string& path) {
    // The socket's file, then Linux's abstract name of the same path, which X servers also
    // listen on. A server that is there but busy still counts.
    for (const bool abstract : {false, true}) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() + 1 >= sizeof address.sun_path) return false;
        std::memcpy(address.sun_path + (abstract ? 1 : 0), path.data(), path.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() +
                                                   (abstract ? 1 : 0));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address),
                                         abstract ? length : sizeof address) == 0 ||
                               errno == EAGAIN || errno == EINPROGRESS;
        ::close(fd);
        if (connected) return true;
    }
    return false;
}

}  // namespace

void watchForDisplayLoss(std::string_view program, EndAtOnce endAtOnce) {
    static const bool installed = [] {
        XSetIOErrorHandler(onLostConnection);
        return true;
    }();
    (void)installed;
    programName = program;
    endHook.store(endAtOnce);
}

void watchX11Connection(_XDisplay* display) {
    watchedLost.store(false);
    watched.store(display);
    if (display != nullptr) XSetIOErrorExitHandler(display, onWatchedExit, nullptr);
}

bool x11ConnectionLost() {
    return watchedLost.load();
}

std::string x11LossLine(std::string_view displayName) {
    const std::optional<std::string> socket = localXSocket(displayName);
    if (socket && acceptsConnections(*socket)) return "the display closed the window";
    return lostConnectionLine(displayName);
}

std::optional<std::string> waylandLossLine(wl_display* display, std::string_view socketName) {
    if (display == nullptr || wl_display_get_error(display) == 0) return std::nullopt;
    const wl_interface* interface = nullptr;
    std::uint32_t object = 0;
    // A protocol error: the compositor closed this client on purpose.
    if (wl_display_get_protocol_error(display, &interface, &object) != 0) {
        return "the display closed the window";
    }
    return lostConnectionLine(socketName.empty() ? "wayland-0" : socketName);
}

std::optional<std::string> localXSocket(std::string_view displayName) {
    if (displayName.starts_with("unix:")) displayName.remove_prefix(4);
    if (!displayName.starts_with(':')) return std::nullopt;  // a host name: over the network
    displayName.remove_prefix(1);
    const std::size_t digits = displayName.find_first_not_of("0123456789");
    const std::string_view number = displayName.substr(0, digits);
    if (number.empty()) return std::nullopt;
    if (digits != std::string_view::npos && displayName[digits] != '.') return std::nullopt;
    return "/tmp/.X11-unix/X" + std::string(number);
}

}  // namespace title1
