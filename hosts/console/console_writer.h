// Writes to the console from a thread of its own. A console write blocks until the console has
// shown the bytes (and for as long as the viewer holds a selection in conhost), so the show hands
// each picture over and goes on: the frame boundaries, keys and stops are never held up by it.
// One picture at a time: while one is being written the writer takes no other, and counts each
// picture it has written out, which is what a terminal's answer to a status report says.
//
// A picture is written in one call: wine's console drops sequences at some of the boundaries of
// a picture written in several parts, even where each part ends before an ESC, and no console
// needs it cut. So a picture is never left unfinished, and there is nothing to discard.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace title1 {

class ConsoleWriter {
  public:
    // `write` writes all of its bytes, blocking; false on a failure, which ends the writing.
    explicit ConsoleWriter(std::function<bool(std::string_view)> write);
    // Closes without waiting; a writer stuck in a write is left to the process's end.
    ~ConsoleWriter();
    ConsoleWriter(const ConsoleWriter&) = delete;
    ConsoleWriter& operator=(const ConsoleWriter&) = delete;

    // Takes `bytes` to write when idle and open; false when busy, closed or failed. `counted`:
    // a picture, counted in written() once it is out.
    bool submit(std::string_view bytes, bool counted);
    // Waits at most `waitMs` until nothing is being written; whether nothing is.
    bool waitIdle(int waitMs);
    // Stops writing: waits at most `waitMs` for the picture being written. Whether the writer
    // stopped in time; later submits are refused.
    bool close(int waitMs);

    // Counted pictures done with: written out, or failed.
    std::size_t written() const;
    // A write failed: nothing more is written.
    bool failed() const;

  private:
    // Shared with the thread, which a stuck write may leave running past the writer's end.
    struct State {
        std::function<bool(std::string_view)> write;
        std::mutex mutex;
        std::condition_variable changed;
        std::string bytes;  // to write, or being written
        bool busy = false;
        bool counted = false;
        bool closed = false;
        bool failed = false;
        std::size_t written = 0;
    };
    static void run(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace title1
