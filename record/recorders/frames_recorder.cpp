/*
 * Writes each frame as a PNG into a staging folder and, on commit, gives the set its final place.
 * The constructor makes that folder and registers it for cleanup along with the count of file
 * names in use. frameCompleted adds the files and keeps the first failure in error_, after which
 * no more frames are taken, and commit throws that failure or moves the files. Destroyed without a
 * completed commit, the recorder deletes what it staged.
 */
#include "record/recorders/frames_recorder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "record/encode/png_writer.h"
#include "record/output/native_files.h"
#include "record/output/output_cleanup.h"
#include "record/output/output_file.h"

namespace title1 {

FramesRecorder::FramesRecorder(std::string folder, PictureScale scale)
    : folder_(std::move(folder)), scale_(scale) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    folderExisted_ = fs::is_directory(native::pathOf(folder_), ignored);
    // Inside an existing folder, so that the files can be renamed into it; beside a new one,
    // so that the whole folder appears at once.
    fs::path name = native::pathOf(folder_).lexically_normal();
    // "out/frames/" has an empty last part, so it steps up to "out/frames"; otherwise the parent
    // taken next would be the very folder that does not exist yet.
    if (!name.has_filename()) name = name.parent_path();  // "frames/"
    const fs::path parent = name.has_parent_path() ? name.parent_path() : fs::path(".");
    // ".title1-frames.PID.tmp" inside, ".NAME.PID.tmp" beside. Built by appending: GCC 12 at -O3
    // misreports `"literal" + std::string` as an overlapping copy (-Wrestrict).
    std::string staging = folderExisted_ ? ".title1-frames" : ".";
    if (!folderExisted_) staging += native::textOf(name.filename());
    staging += '.';
    staging += std::to_string(native::processId());
    staging += ".tmp";
    staging_ = native::textOf((folderExisted_ ? native::pathOf(folder_) : parent) /
                              native::pathOf(staging));
    if (!native::makeFolder(staging_)) {
        throw std::runtime_error(cannotWrite(folder_, std::strerror(errno)));
    }
    try {
        // Takes the address of namedFiles_, so the count seen there grows with the frames; the
        // slot must be given up before this object goes.
        cleanupSlot_ = registerTemporaryFrameFolder(staging_.c_str(), &namedFiles_);
    } catch (const std::runtime_error& error) {
        // A constructor that throws gets no destructor call, so the folder just made is removed
        // here.
        native::removeFolder(staging_.c_str());
        throw std::runtime_error(cannotWrite(folder_, error.what()));
    }
}

FramesRecorder::~FramesRecorder() {
    if (!committed_) removeStaging();
}

std::string FramesRecorder::fileIn(const std::string& folder, int index) const {
    char name[frameFileNameSize];
    frameFileName(index, name);
    return folder + "/" + name;
}

void FramesRecorder::removeStaging() {
    // Goes by index, not by listing the folder; a name that was counted but never written has
    // nothing to remove. The slot is given up last, so an interruption midway still finds the
    // folder registered.
    for (int i = 0; i < namedFiles_.load(); ++i) native::removeFile(fileIn(staging_, i).c_str());
    native::removeFolder(staging_.c_str());
    unregisterTemporary(cleanupSlot_);
    cleanupSlot_ = -1;
}

bool FramesRecorder::wantsFrame(std::int64_t, EmuTime) {
    return error_.empty();
}

void FramesRecorder::frameCompleted(const Frame& frame) {
    if (!error_.empty()) return;
    const int index = static_cast<int>(frame.index);
    // Raised before the file is created, so that a cleanup at any moment covers it: frame 7 makes
    // the count 8, and indexes 0 to 7 are tried.
    namedFiles_.store(std::max(namedFiles_.load(), index + 1));
    const std::string path = fileIn(staging_, index);
    try {
        OutputFile file(path, OutputFile::Kind::fresh);
        writePng(file, frame, scale_, PngKind::rgb);
        file.commit();
        ++written_;
    } catch (const std::runtime_error& error) {
        // The temporary folder means nothing to the user: name the file as it was asked for.
        const std::string message = error.what(), prefix = cannotWrite(path, "");
        const std::string cause =
            message.starts_with(prefix) ? message.substr(prefix.size()) : message;
        error_ = cannotWrite(fileIn(folder_, index), cause);
    }
}

void FramesRecorder::finish() const {
    if (!error_.empty()) throw std::runtime_error(error_);
}

void FramesRecorder::commit() {
    finish();
    if (folderExisted_) {
        for (int i = 0; i < namedFiles_.load(); ++i) {
            const std::string target = fileIn(folder_, i);
            if (!native::replaceFile(fileIn(staging_, i), target)) {
                throw std::runtime_error(cannotWrite(target, std::strerror(errno)));
            }
        }
        native::removeFolder(staging_.c_str());
    } else if (!native::moveFolder(staging_, folder_)) {
        throw std::runtime_error(cannotWrite(folder_, std::strerror(errno)));
    }
    // Set only after the moves have succeeded; a throw before this leaves the destructor to remove
    // what is still staged.
    committed_ = true;
    unregisterTemporary(cleanupSlot_);
    cleanupSlot_ = -1;
}

}  // namespace title1
