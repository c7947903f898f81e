// Test support: a pseudo-terminal whose far side is read all the time by a thread, so that what
// the terminal host writes never blocks, and can be looked at afterwards.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace title1::testing {

class PtyPair {
  public:
    PtyPair(int columns, int rows) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
            throw std::runtime_error("openpty failed");
        reader_ = std::thread([this] { drain(); });
    }
    ~PtyPair() {
        stop_ = true;
        reader_.join();
        close(slave_);
        close(master_);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    int slave() const { return slave_; }

    // Types bytes into the terminal, as a keyboard would.
    void type(const std::string& bytes) {
        if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("typing into the pty failed");
    }

    // Everything written to the terminal so far, once the reader has caught up.
    std::string shown() {
        usleep(50'000);
        const std::lock_guard lock(mutex_);
        return shown_;
    }

  private:
    void drain() {
        char buffer[4096];
        while (!stop_) {
            pollfd in{master_, POLLIN, 0};
            if (poll(&in, 1, 10) <= 0) continue;
            const ssize_t count = read(master_, buffer, sizeof buffer);
            if (count <= 0) continue;
            const std::lock_guard lock(mutex_);
            shown_.append(buffer, static_cast<std::size_t>(count));
        }
    }

    int master_ = -1;
    int slave_ = -1;
    std::atomic<bool> stop_ = false;
    std::mutex mutex_;
    std::string shown_;
    std::thread reader_;
};

}  // namespace title1::testing
