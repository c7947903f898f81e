/*
 * Compares process ids and group ids to answer job-control questions, keeping no state.
 */
#include "hosts/terminal/tty/job_control.h"

#include <termios.h>
#include <unistd.h>

namespace title1 {

bool inForeground(int fd) {
    const pid_t group = tcgetpgrp(fd);
    // tcgetpgrp returns -1 on failure, which counts as foreground.
    return group < 0 || group == getpgrp();
}

bool leadsItsJob() {
    return getpgrp() == getpid();
}

sigset_t terminalStopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTTIN);
    sigaddset(&set, SIGTTOU);
    return set;
}

}  // namespace title1
