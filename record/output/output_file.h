// One output file of the tool, never seen half-written under its name: the bytes go to a
// temporary file in the same folder (".NAME.PID.tmp", mode 0666 less the umask, as any new
// file), which commit() renames over NAME. Destroyed without a commit, or stopped by a signal,
// it removes the temporary. A symbolic link is followed, link after link, to the name at the
// end of the chain, even one that does not exist yet: that file is made or replaced, in its own
// folder, and the links are kept. A name that is already something other than a regular file or
// a folder (a device such as /dev/null, a pipe) is written in place: there is nothing to replace.
//
// Writes are buffered and never throw: the first failure is kept and reported by commit(), so
// a library's write callback can simply hand its bytes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace title1 {

class OutputFile {
  public:
    // Where the bytes go.
    enum class Kind {
        replaceByRename,  // a temporary, renamed over the name by commit()
        inPlace,          // the named device or pipe itself
        fresh,            // a new file in a folder that is itself temporary
    };

    // Creates the temporary (or opens the device). Throws std::runtime_error
    // "cannot write NAME: CAUSE".
    explicit OutputFile(std::string path, Kind kind = Kind::replaceByRename);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Where the bytes are written before commit(): the temporary, or the name itself.
    const std::string& writePath() const { return writePath_; }
    const std::string& path() const { return path_; }
    Kind kind() const { return kind_; }

    void write(const void* data, std::size_t size);
    // Keeps the first failure: a write error, or one found elsewhere (an encoder's).
    void fail(const std::string& cause);
    bool failed() const { return !error_.empty(); }

    // Flushes and closes. Throws std::runtime_error naming the file and the first failure.
    void close();
    // close(), then moves the file under its name.
    void commit();

  private:
    void flush();
    void removeTemporary();

    std::string path_;       // the name asked for
    std::string target_;     // the regular file replaced: path_, or where its link points
    std::string writePath_;  // the temporary, or path_
    Kind kind_;
    int fd_ = -1;
    int cleanupSlot_ = -1;
    bool committed_ = false;
    std::vector<std::uint8_t> buffer_;
    std::string error_;
};

// The name a path stands for as an output: the path itself, or, for a symbolic link, the name
// at the end of its chain of links, whether or not a file is there. Each relative link is taken
// from its own link's folder. A chain longer than maxSymbolicLinks ends where it was cut.
std::string followLinks(const std::string& path);
constexpr int maxSymbolicLinks = 40;

// The message OutputFile and the recorders throw: "cannot write NAME: CAUSE".
std::string cannotWrite(const std::string& path, const std::string& cause);

}  // namespace title1
