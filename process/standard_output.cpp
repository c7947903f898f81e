#include "process/standard_output.h"

#include <fcntl.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

#include <cerrno>
#include <cstring>
#include <iostream>

namespace title1 {

void reserveStandardDescriptors() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
#ifdef _WIN32
        // Bytes as they are: the C library's text mode would add a CR before every LF.
        if (::_get_osfhandle(fd) != -1) {
            ::_setmode(fd, _O_BINARY);
            continue;
        }
        const int opened = ::_open("NUL", fd == STDIN_FILENO ? _O_WRONLY : _O_RDONLY);
#else
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // open() takes the lowest free number, which is fd: those below it are open by now.
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
#endif
        if (opened >= 0 && opened != fd) ::close(opened);
    }
}

bool standardErrorIsTerminal() {
#ifdef _WIN32
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) &&
           (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
#else
    return ::isatty(STDERR_FILENO) != 0;
#endif
}

std::optional<std::string> finishStandardOutput(std::string_view text) {
    // Whatever went through std::cout before is out first, and its failure counts as well.
    std::cout.flush();
    std::optional<std::string> failure;
    if (!std::cout) failure = "an earlier write failed";
    std::size_t done = 0;
    while (!failure && done < text.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            failure = std::strerror(errno);
        }
    }
    // Some file systems report a failed write only when the file is closed.
    if (::close(STDOUT_FILENO) != 0 && !failure) failure = std::strerror(errno);
    return failure;
}

bool finishStandardOutputOrSay(std::string_view program, std::string_view text) {
    const std::optional<std::string> failure = finishStandardOutput(text);
    if (failure) std::cerr << program << ": cannot write standard output: " << *failure << "\n";
    return !failure;
}

}  // namespace title1
