// What to remove if the tool is stopped by a signal that cannot wait (process/stop_signals.h):
// temporary files, a temporary folder of numbered frames, and a child process (the video
// encoder) that would otherwise go on writing, ended first, as Windows would not let a file it
// holds open be removed. Its stop actions only use async-signal-safe calls (kill, waitpid,
// unlink, rmdir) and remove everything registered.
//
// Ordinary ways out (errors, exceptions, a stop that was answered) clean up through the
// owners' destructors; the owners register here only for the signals.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>

#include "process/stop_signals.h"

namespace title1 {

// "frame-00000.png": the name of a numbered frame, at least five digits, written into out
// (signal-safe, so the handler names the same files the recorder wrote).
constexpr std::size_t frameFileNameSize = 32;
void frameFileName(int index, char (&out)[frameFileNameSize]);

// Installs the stop signals with `policy` and leaves them the actions that end the child and
// remove the temporaries; ignores SIGPIPE and SIGXFSZ so that a reader that goes away or a file
// size limit shows as a failed write. Call once, before any output is opened.
void installOutputCleanup(StopPolicy policy);

// A path removed on a signal until unregistered. The string must outlive the registration.
// Throws std::runtime_error when too many are registered at once.
int registerTemporaryFile(const char* path);
// A folder holding frame-00000.png ... frame-(count-1).png; count grows as frames are written.
int registerTemporaryFrameFolder(const char* path, const std::atomic<int>* count);
void unregisterTemporary(int slot);

// A child killed (SIGKILL; TerminateProcess on Windows) and reaped on a signal, before the files
// are removed. On Windows the child is its process handle, of which a copy is kept while it is
// registered.
#ifdef _WIN32
using ChildProcess = void*;
#else
using ChildProcess = pid_t;
#endif
void registerChildProcess(ChildProcess child);
void unregisterChildProcess();

}  // namespace title1
