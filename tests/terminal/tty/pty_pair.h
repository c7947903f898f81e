// Test support: a pseudo-terminal whose far side is read all the time by a thread, so that what
// the terminal host writes never blocks, and can be looked at afterwards. The reader can be held
// (a terminal that takes nothing), and can answer what it reads as a terminal would (status
// reports, device attributes).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace title1::testing {

class PtyPair {
  public:
    // answer: given everything read so far and the new bytes, what the terminal sends back.
    using Answer = std::function<std::string(const std::string& shown, const std::string& read)>;

    PtyPair(int columns, int rows, Answer answer = {}) : answer_(std::move(answer)) {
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

    // Holds the reader, or lets it go on. Holding returns once the reader has stopped.
    void hold(bool held) {
        held_ = held;
        while (held && !holding_) usleep(1'000);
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
            holding_ = held_.load();
            if (holding_) {
                usleep(5'000);
                continue;
            }
            pollfd in{master_, POLLIN, 0};
            if (poll(&in, 1, 10) <= 0) continue;
            const ssize_t count = read(master_, buffer, sizeof buffer);
            if (count <= 0) continue;
            std::string reply;
            {
                const std::lock_guard lock(mutex_);
                const std::string read(buffer, static_cast<std::size_t>(count));
                shown_ += read;
                if (answer_) reply = answer_(shown_, read);
            }
            if (!reply.empty()) type(reply);
        }
    }

    Answer answer_;
    int master_ = -1;
    int slave_ = -1;
    std::atomic<bool> stop_ = false;
    std::atomic<bool> held_ = false;
    std::atomic<bool> holding_ = false;
    std::mutex mutex_;
    std::string shown_;
    std::thread reader_;
};

// An answer to every status report request (CSI 5 n) and cursor position request (CSI 6 n),
// also one split across reads, in the order asked.
class StatusReports {
  public:
    std::string operator()(const std::string& shown, const std::string&) {
        std::string reply;
        for (std::size_t at = shown.find("\x1b[", looked_); at != std::string::npos;
             at = shown.find("\x1b[", at + 1)) {
            if (shown.size() < at + 4) break;  // the rest comes with the next read
            if (shown.compare(at, 4, "\x1b[5n") == 0) reply += "\x1b[0n";
            if (shown.compare(at, 4, "\x1b[6n") == 0) reply += "\x1b[24;80R";
            looked_ = at + 1;
        }
        return reply;
    }

  private:
    std::size_t looked_ = 0;
};

}  // namespace title1::testing
