// The terminal under job control: only the terminal's foreground process group may read from it
// or set its modes; a read from the background stops the process (SIGTTIN), and so does a mode
// change (SIGTTOU). A shell takes the terminal back as soon as its job stops, and a job may hold
// more processes than this one (`sh -c 'title1; echo done'`, `time title1`): the wrapper stops
// at once on Ctrl+Z while this process is still giving the terminal back. So every read and
// every mode change asks first whether the process is in the foreground, and signals that would
// stop it mid-way are held where a stop must not land.
#pragma once

#include <csignal>

namespace title1 {

// Whether this process's group is the foreground group of the terminal on fd; true as well when
// fd is not this process's controlling terminal, which no job control then concerns.
// Async-signal-safe.
bool inForeground(int fd);

// Whether this process leads its own process group: the shell then waits for it, and only it,
// to stop before taking the terminal back. Async-signal-safe.
bool leadsItsJob();

// SIGTTIN and SIGTTOU, held: a read from the background then fails (EIO) rather than stopping
// the process, and a mode change goes through.
sigset_t terminalStopSignals();

}  // namespace title1
