#include "record/output/output_cleanup.h"

#include <signal.h>
#ifndef _WIN32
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
std::atomic<pid_t> child{0};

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
#ifndef _WIN32  // the Windows build starts no encoder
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

void registerChildProcess(pid_t pid) {
    child.store(pid);
}

void unregisterChildProcess() {
    child.store(0);
}

}  // namespace title1
