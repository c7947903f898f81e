#include "record/output/output_cleanup.h"

#include <signal.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>

#include "record/output/native_files.h"

namespace title1 {
namespace {

struct Slot {
    std::atomic<const char*> reserved{nullptr};  // taken first when registering, freed last
    std::atomic<const char*> path{nullptr};      // set last when registering, cleared first
    std::atomic<const std::atomic<int>*> frameCount{nullptr};  // set for a frame folder
};

constexpr std::size_t slotCount = 1024;
std::array<Slot, slotCount> slots;
#ifdef _WIN32
std::atomic<HANDLE> child{nullptr};
// How long a stop waits for a child it has terminated to be gone, which its files need before
// they can be removed; the system ends a closed console's processes 5 s after the event.
constexpr DWORD childEndWaitMs = 2000;
// The status a child ended by a stop is given (ERROR_PROCESS_ABORTED).
constexpr UINT childEndedStatus = 1067;
#else
std::atomic<pid_t> child{0};
#endif

void removeFrameFolder(const char* folder, int count) {
    char path[PATH_MAX];
    const std::size_t length = std::strlen(folder);
    if (length + 1 + frameFileNameSize >= sizeof path) return;
    std::strcpy(path, folder);  // fits: the length is checked above
    path[length] = '/';
    for (int i = 0; i < count; ++i) {
        char name[frameFileNameSize];
        frameFileName(i, name);
        std::strcpy(path + length + 1, name);  // fits: checked against frameFileNameSize
        native::removeFile(path);
    }
    native::removeFolder(folder);
}

// Async-signal-safe, as the stop actions must be.
void endChild() {
    const int savedErrno = errno;
#ifdef _WIN32
    // Taken by exchange: this copy of the handle is the stop's alone from here.
    if (const HANDLE process = child.exchange(nullptr)) {
        TerminateProcess(process, childEndedStatus);
        WaitForSingleObject(process, childEndWaitMs);
        CloseHandle(process);
    }
#else
    if (const pid_t pid = child.exchange(0); pid > 0) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    }
#endif
    errno = savedErrno;
}

void removeTemporaries() {
    const int savedErrno = errno;
    native::freezeForStop();
    for (Slot& slot : slots) {
        const char* path = slot.path.load();
        if (path == nullptr) continue;
        if (const std::atomic<int>* count = slot.frameCount.load()) {
            removeFrameFolder(path, count->load());
        } else {
            native::removeFile(path);
        }
    }
    errno = savedErrno;
}

int registerSlot(const char* path, const std::atomic<int>* count) {
    // Taken by exchange, so that two threads (the window's screenshot writer beside a
    // recorder) never share a slot; the count is set before the handler can see the path.
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const char* free = nullptr;
        if (!slots[i].reserved.compare_exchange_strong(free, path)) continue;
        slots[i].frameCount.store(count);
        slots[i].path.store(path);
        return static_cast<int>(i);
    }
    throw std::runtime_error("too many output files at once");
}

}  // namespace

void frameFileName(int index, char (&out)[frameFileNameSize]) {
    char digits[16];
    int n = 0;
    unsigned value = index < 0 ? 0u : static_cast<unsigned>(index);
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n < 5) digits[n++] = '0';
    std::size_t at = 0;
    for (char c : {'f', 'r', 'a', 'm', 'e', '-'}) out[at++] = c;
    while (n > 0) out[at++] = digits[--n];
    for (char c : {'.', 'p', 'n', 'g', '\0'}) out[at++] = c;
}

void installOutputCleanup(StopPolicy policy) {
    installStopSignals(policy);
    setStopAction(StopStage::endChildren, endChild);
    setStopAction(StopStage::removeTemporaries, removeTemporaries);
#ifdef SIGXFSZ
    ::signal(SIGXFSZ, SIG_IGN);  // a file size limit shows as a failed write (EFBIG)
#endif
}

int registerTemporaryFile(const char* path) {
    return registerSlot(path, nullptr);
}

int registerTemporaryFrameFolder(const char* path, const std::atomic<int>* count) {
    return registerSlot(path, count);
}

void unregisterTemporary(int slot) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= slots.size()) return;
    slots[slot].path.store(nullptr);
    slots[slot].frameCount.store(nullptr);
    slots[slot].reserved.store(nullptr);
}

#ifdef _WIN32
void registerChildProcess(ChildProcess process) {
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), process, GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
        copy = nullptr;
    }
    if (const HANDLE earlier = child.exchange(copy)) CloseHandle(earlier);
}

void unregisterChildProcess() {
    if (const HANDLE process = child.exchange(nullptr)) CloseHandle(process);
}
#else
void registerChildProcess(ChildProcess pid) {
    child.store(pid);
}

void unregisterChildProcess() {
    child.store(0);
}
#endif

}  // namespace title1
