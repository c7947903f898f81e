/*
 * Buffers an output's bytes and puts them under their final name only on commit. The constructor
 * picks the path to write and opens it, write() fills the buffer, and flush() drains it to the
 * descriptor. commit() closes the file and, for replaceByRename, renames it. The first error is
 * kept in error_, after which writes do nothing until close() throws it.
 */
#include "record/output/output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "record/output/native_files.h"
#include "record/output/output_cleanup.h"

namespace title1 {
namespace {

constexpr std::size_t bufferBytes = 1 << 16;

// For target out/a.mp4 and process 42, attempt 0 gives out/.a.mp4.42.tmp and attempt 2 gives
// out/.a.mp4.42.2.tmp. Staying in the target's folder keeps the later rename within one folder.
std::string temporaryName(const std::string& target, int attempt) {
    const std::filesystem::path file = native::pathOf(target);
    // Built by appending: GCC 12 at -O3 misreports `"literal" + std::string` as an
    // overlapping copy (-Wrestrict).
    std::string name = ".";
    name += native::textOf(file.filename());
    name += '.';
    name += std::to_string(native::processId());
    if (attempt > 0) {
        name += '.';
        name += std::to_string(attempt);
    }
    name += ".tmp";
    return native::textOf(file.parent_path() / native::pathOf(name));
}

}  // namespace

std::string followLinks(const std::string& path) {
    std::string name = path;
    for (int links = 0; links < maxSymbolicLinks; ++links) {
        const std::optional<std::string> target = native::readSymbolicLink(name);
        if (!target) break;
        const std::filesystem::path points = native::pathOf(*target);
        // A link a/l holding ../b/x becomes a/../b/x, left unnormalised; the next turn tests that
        // name in its turn.
        name = points.is_absolute() ? *target
                                    : native::textOf(native::pathOf(name).parent_path() / points);
    }
    return name;
}

std::string cannotWrite(const std::string& path, const std::string& cause) {
    return "cannot write " + path + ": " + cause;
}

OutputFile::OutputFile(std::string path, Kind kind) : path_(std::move(path)), kind_(kind) {
    if (kind_ == Kind::replaceByRename && native::isDevice(path_)) kind_ = Kind::inPlace;
    switch (kind_) {
        case Kind::inPlace:
            writePath_ = path_;
            fd_ = native::openForWriting(path_, native::OpenFor::existing);
            break;
        case Kind::fresh:
            writePath_ = path_;
            fd_ = native::openForWriting(path_, native::OpenFor::fresh);
            break;
        case Kind::exclusive:
            writePath_ = path_;
            fd_ = native::openForWriting(path_, native::OpenFor::exclusive);
            break;
        case Kind::replaceByRename:
            target_ = followLinks(path_);
            for (int attempt = 0; fd_ < 0 && attempt < 100; ++attempt) {
                writePath_ = temporaryName(target_, attempt);
                fd_ = native::openForWriting(writePath_, native::OpenFor::exclusive);
                // Only a taken name is worth another number; other errors end the loop with errno
                // intact for the message below.
                if (fd_ < 0 && errno != EEXIST) break;
            }
            break;
    }
    if (fd_ < 0) throw std::runtime_error(cannotWrite(path_, std::strerror(errno)));
    // A file made for this output goes with a stop until it is committed.
    if (kind_ == Kind::exclusive || kind_ == Kind::replaceByRename) {
        // The destructor does not run when a constructor throws, so the descriptor and file are
        // released by hand here. The slot keeps the pointer, so writePath_ must not change while
        // registered.
        try {
            cleanupSlot_ = registerTemporaryFile(writePath_.c_str());
        } catch (const std::runtime_error& error) {
            native::closeFile(fd_);
            native::removeFile(writePath_.c_str());
            throw std::runtime_error(cannotWrite(path_, error.what()));
        }
    }
    buffer_.reserve(bufferBytes);
}

OutputFile::~OutputFile() {
    // Bytes still in the buffer are dropped, not flushed. Closing comes before removal because
    // Windows may refuse to delete an open file.
    if (fd_ >= 0) native::closeFile(fd_);
    if (!committed_) removeTemporary();
}

void OutputFile::removeTemporary() {
    if (kind_ == Kind::replaceByRename || kind_ == Kind::exclusive)
        native::removeFile(writePath_.c_str());
    // Unregistered after the removal, so a stop in between still knows the path. A slot of -1 is
    // ignored.
    unregisterTemporary(cleanupSlot_);
    cleanupSlot_ = -1;
}

void OutputFile::write(const void* data, std::size_t size) {
    if (failed() || fd_ < 0) return;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // With 65,000 bytes held, 1,000 more would pass 65,536, so the old bytes go out first and the
    // new ones are buffered. A block of 65,536 or more finds the buffer empty here and is written
    // at once, keeping the order.
    if (buffer_.size() + size > bufferBytes) flush();
    if (size >= bufferBytes) {
        buffer_.assign(bytes, bytes + size);
        flush();
    } else {
        buffer_.insert(buffer_.end(), bytes, bytes + size);
    }
}

void OutputFile::flush() {
    std::size_t done = 0;
    while (done < buffer_.size() && !failed()) {
        const long n = native::writeSome(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n > 0) {
            // A write may take only part of the bytes; the next turn continues from there. EINTR
            // is simply retried.
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            fail(std::strerror(errno));
        }
    }
    // Cleared after a failure too: the output is already lost, and later writes return early.
    buffer_.clear();
}

void OutputFile::fail(const std::string& cause) {
    if (error_.empty()) error_ = cause;
}

void OutputFile::close() {
    if (fd_ >= 0) {
        flush();
        if (native::closeFile(fd_) != 0) fail(std::strerror(errno));
        // Reset even when closing failed, so neither a second close() nor the destructor closes
        // the number again.
        fd_ = -1;
    }
    if (failed()) throw std::runtime_error(cannotWrite(path_, error_));
}

void OutputFile::commit() {
    close();
    if (committed_) return;
    // If the rename fails, committed_ stays false and the destructor removes the temporary.
    if (kind_ == Kind::replaceByRename && !native::replaceFile(writePath_, target_)) {
        throw std::runtime_error(cannotWrite(path_, std::strerror(errno)));
    }
    committed_ = true;
    unregisterTemporary(cleanupSlot_);
    cleanupSlot_ = -1;
}

}  // namespace title1
