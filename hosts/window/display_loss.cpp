#include "hosts/window/display_loss.h"

#include <X11/Xlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client-core.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace title1 {
namespace {

// Xlib's handler is one for the whole process, so its state is too.
std::atomic<Display*> watched{nullptr};
std::atomic<Display*> watchedSide{nullptr};
std::atomic<bool> watchedLost{false};
using EndAtOnce = void (*)(const char* line);
std::atomic<EndAtOnce> endHook{nullptr};
std::string programName;  // set before any connection is made, read by the handler only

std::string lostConnectionLine(std::string_view displayName) {
    return "lost the connection to the display " + std::string(displayName);
}

int onLostConnection(Display* display) {
    if (display != nullptr && (display == watched.load() || display == watchedSide.load())) {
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

// The socket file of the watched server, as it was when the window's connection was made.
struct SocketFile {
    dev_t device = 0;
    ino_t inode = 0;  // which a file made since may reuse: its change time tells them apart
    std::int64_t changedSeconds = 0;
    std::int64_t changedNs = 0;
    bool operator==(const SocketFile&) const = default;
};
std::optional<SocketFile> watchedSocket;

std::optional<SocketFile> socketFile(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode)) return std::nullopt;
    return SocketFile{status.st_dev, status.st_ino, status.st_ctim.tv_sec, status.st_ctim.tv_nsec};
}

// Whether the server that the window was connected to still answers: its socket file is the
// same one (a server started since on the same number, as busy test machines do, makes a new
// one) and it answers a connection's opening. A server being killed may still take the
// connection into its queue, but never answers; its end resets the connection.
bool serverStillThere(const std::string& path) {
    if (!watchedSocket || socketFile(path) != watchedSocket) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A server that does not answer within two seconds counts as gone.
    const timeval wait{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    // The connection's opening: this byte order, protocol 11.0, no authorisation.
    const unsigned char opening[12] = {std::endian::native == std::endian::little ? 'l' : 'B', 0,
                                       std::endian::native == std::endian::little ? 11 : 0,
                                       std::endian::native == std::endian::little ? 0 : 11};
    unsigned char answer = 0;
    const bool answered =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, opening, sizeof opening, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof opening) &&
        ::recv(fd, &answer, 1, 0) == 1;
    ::close(fd);
    return answered;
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
    watchedSocket.reset();
    if (display == nullptr) return;
    XSetIOErrorExitHandler(display, onWatchedExit, nullptr);
    if (const auto path = localXSocket(DisplayString(display))) watchedSocket = socketFile(*path);
}

void watchX11SideConnection(_XDisplay* display) {
    watchedSide.store(display);
    if (display != nullptr) XSetIOErrorExitHandler(display, onWatchedExit, nullptr);
}

bool x11ConnectionLost() {
    return watchedLost.load();
}

std::string x11LossLine(std::string_view displayName) {
    const std::optional<std::string> socket = localXSocket(displayName);
    if (socket && serverStillThere(*socket)) return "the display closed the window";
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
