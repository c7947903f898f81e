#include "hosts/console/console_writer.h"

#include <chrono>

namespace title1 {
namespace {

// How long the end of a writer waits for a picture to go out before leaving it to the process.
constexpr int endWaitMs = 1000;

}  // namespace

ConsoleWriter::ConsoleWriter(std::function<bool(std::string_view)> write)
    : state_(std::make_shared<State>()) {
    state_->write = std::move(write);
    thread_ = std::thread(run, state_);
}

ConsoleWriter::~ConsoleWriter() {
    // A writer inside a write that the console does not finish (a frozen conhost) is not
    // joined: the thread keeps its state alive and ends with the process.
    if (close(endWaitMs))
        thread_.join();
    else
        thread_.detach();
}

bool ConsoleWriter::submit(std::string_view bytes, bool counted) {
    State& s = *state_;
    {
        const std::lock_guard lock(s.mutex);
        if (s.busy || s.closed || s.failed) return false;
        if (bytes.empty()) {
            if (counted) ++s.written;
            return true;
        }
        s.bytes.assign(bytes);
        s.counted = counted;
        s.busy = true;
    }
    s.changed.notify_all();
    return true;
}

bool ConsoleWriter::waitIdle(int waitMs) {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    return s.changed.wait_for(lock, std::chrono::milliseconds(waitMs), [&s] { return !s.busy; });
}

bool ConsoleWriter::close(int waitMs) {
    {
        const std::lock_guard lock(state_->mutex);
        state_->closed = true;
    }
    state_->changed.notify_all();
    return waitIdle(waitMs);
}

std::size_t ConsoleWriter::written() const {
    const std::lock_guard lock(state_->mutex);
    return state_->written;
}

bool ConsoleWriter::failed() const {
    const std::lock_guard lock(state_->mutex);
    return state_->failed;
}

void ConsoleWriter::run(const std::shared_ptr<State>& state) {
    State& s = *state;
    std::unique_lock lock(s.mutex);
    for (;;) {
        s.changed.wait(lock, [&s] { return s.busy || s.closed; });
        if (!s.busy) return;  // closed, with nothing left to write
        const std::string bytes = std::move(s.bytes);
        lock.unlock();
        const bool ok = s.write(bytes);
        lock.lock();
        if (!ok) s.failed = true;
        if (s.counted) ++s.written;  // done with, so that the next submit sees the failure
        s.busy = false;
        s.bytes.clear();
        s.changed.notify_all();
    }
}

}  // namespace title1
