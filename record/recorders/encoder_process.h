// The encoder program as a child of the tool: the one part of the video recorder that differs
// by system (encoder_process_posix.cpp, encoder_process_windows.cpp). It is started from an
// argument vector, never through a shell; the frames go down a pipe into its standard input,
// its standard output is thrown away and its standard error kept in an anonymous file, for the
// message of a failure. It answers no Ctrl+C of its own (a process group of its own on POSIX, no
// console on Windows): a stop is the tool's, which ends it through the stop's owner
// (record/output/output_cleanup.h). On Windows it runs in a job object that ends it when the
// tool ends, however the tool ends.
//
// Found on POSIX as posix_spawnp finds a program; on Windows as NAME.exe in the folders PATH
// names with a full path only (process/windows_command_line.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace title1 {

// The program is not there to start.
class EncoderMissing : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// How the encoder ended: successfully, or how not ("exited with status 3", "was killed by
// signal 9").
struct EncoderEnd {
    bool succeeded = false;
    std::string how;
};

class EncoderProcess {
  public:
    // Starts `program` with `arguments`. Throws EncoderMissing when it is not found and
    // std::runtime_error with the cause when it cannot be started.
    EncoderProcess(const std::string& program, const std::vector<std::string>& arguments);
    // Kills and reaps a child still running.
    ~EncoderProcess();
    EncoderProcess(const EncoderProcess&) = delete;
    EncoderProcess& operator=(const EncoderProcess&) = delete;

    enum class Written {
        all,
        stopped,     // a stop signal came first
        stalled,     // it took nothing for idleMs
        readerGone,  // it closed its input or ended
        failed,      // another failure, told by failure()
    };
    // Hands it every byte, waiting for it to take them, but not past a stop signal, nor past
    // idleMs without a byte taken.
    Written write(const std::uint8_t* data, std::size_t size, std::int64_t idleMs);
    const std::string& failure() const { return failure_; }

    // Closes its input: the end of the frames.
    void endInput();
    // Kills it at once and reaps it.
    void kill();
    // Waits at most limitMs for it to end; then kills it and returns nothing.
    std::optional<EncoderEnd> waitForEnd(std::int64_t limitMs);
    // What it wrote to its standard error (the end of it, when it wrote much).
    std::string messages() const;

  private:
    struct Native;
    std::unique_ptr<Native> native_;
    std::string failure_;
};

}  // namespace title1
