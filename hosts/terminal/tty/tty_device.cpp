#include "hosts/terminal/tty/tty_device.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <span>

#include "hosts/terminal/draw/size_limits.h"

namespace title1 {

TerminalSize terminalSizeOf(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0) return {};
    return {size.ws_col, size.ws_row};
}

TerminalSize drawnSizeOf(int fd) {
    return boundedTerminalSize(terminalSizeOf(fd));
}

std::optional<CellShape> cellPixelsOf(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0 ||
        size.ws_xpixel == 0 || size.ws_ypixel == 0)
        return std::nullopt;
    // Whole cells: what is left over is the window's border.
    const CellShape cell{size.ws_xpixel / size.ws_col, size.ws_ypixel / size.ws_row};
    // Some terminals fill the fields with something else; a cell is taller than wide, within
    // reason.
    if (cell.width < 2 || cell.height < 2 || cell.height < cell.width ||
        cell.height > 4 * cell.width)
        return std::nullopt;
    return plausibleCell(cell);
}

std::string_view TtyDevice::statusReportRequest() const {
    return "\x1b[5n";
}

void TtyDevice::readKeys(std::vector<LivePress>& presses) {
    std::uint8_t buffer[256];
    for (;;) {
        const ssize_t count = read(terminal_.inputFd(), buffer, sizeof buffer);
        if (count > 0) {
            keys_.feed(std::span(buffer, static_cast<std::size_t>(count)), clock_.now(), presses);
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        break;  // nothing more has arrived (VMIN 0), or the terminal is gone
    }
    keys_.expire(clock_.now(), presses);
    terminal_.reportsAnswered(keys_.takeStatusReports());
}

}  // namespace title1
