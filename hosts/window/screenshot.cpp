#include "hosts/window/screenshot.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "hosts/window/screenshot_system.h"
#include "record/encode/png_writer.h"
#include "record/output/output_file.h"

namespace title1 {
namespace {

constexpr std::string_view picturesKey = "XDG_PICTURES_DIR";

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The value of a line `XDG_PICTURES_DIR="..."`: the text between the quotes with its backslash
// escapes undone, or nullopt for a line that is not that assignment in that form.
std::optional<std::string> quotedValue(std::string_view line) {
    line = trimmed(line);
    if (!line.starts_with(picturesKey)) return std::nullopt;
    line = trimmed(line.substr(picturesKey.size()));
    if (!line.starts_with('=')) return std::nullopt;
    line = trimmed(line.substr(1));
    if (line.size() < 2 || line.front() != '"' || line.back() != '"') return std::nullopt;
    line = line.substr(1, line.size() - 2);
    std::string value;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            value += line[++i];
        } else if (line[i] == '"') {
            return std::nullopt;  // more than one quoted word
        } else {
            value += line[i];
        }
    }
    return value;
}

}  // namespace

std::string joinedPath(const std::string& folder, const std::string& name) {
#ifdef _WIN32
    constexpr char separator = '\\';
    if (folder.ends_with('/') || folder.ends_with('\\')) return folder + name;
#else
    constexpr char separator = '/';
    if (folder.ends_with('/')) return folder + name;
#endif
    return folder + separator + name;
}

std::optional<std::string> picturesDirFromUserDirs(std::string_view text, std::string_view home) {
    std::optional<std::string> found;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (trimmed(line).starts_with('#')) continue;
        if (auto value = quotedValue(line)) found = std::move(value);  // the last one counts
    }
    if (!found) return std::nullopt;
    std::string path;
    constexpr std::string_view homeVariable = "$HOME";
    if (found->starts_with(homeVariable) &&
        (found->size() == homeVariable.size() || (*found)[homeVariable.size()] == '/')) {
        if (home.empty()) return std::nullopt;
        path = std::string(home) + found->substr(homeVariable.size());
    } else if (found->starts_with('/')) {
        path = *found;
    } else {
        return std::nullopt;
    }
    while (path.size() > 1 && path.ends_with('/')) path.pop_back();
    std::string homePath(home);
    while (homePath.size() > 1 && homePath.ends_with('/')) homePath.pop_back();
    if (path == homePath) return std::nullopt;
    return path;
}

std::string saveScreenshot(const Frame& frame, const std::string& folder,
                           const std::string& program) {
    const std::string stem = joinedPath(folder, program + "-" + localTimeStamp());
    const std::unique_ptr<OutputFile> file = newTemporary(folder, program, stem + ".png");
    writePng(*file, frame);
    file->close();
    for (int attempt = 1; attempt <= maxNameAttempts; ++attempt) {
        std::string path =
            attempt == 1 ? stem + ".png" : stem + "-" + std::to_string(attempt) + ".png";
        // A link leaves the temporary to be removed as `file` goes; a rename took it.
        const Named named = nameAsNew(file->writePath(), path);
        if (named == Named::renamed) file->commit();
        if (named != Named::no) return path;
    }
    throw std::runtime_error(cannotWrite(stem + ".png", "every name for it is taken"));
}

struct Screenshots::Writing {
    std::mutex lock;
    std::condition_variable done;
    int count = 0;
};

Screenshots::Screenshots(std::string program, Writer writer, std::chrono::milliseconds longestWait)
    : program_(std::move(program)),
      writer_(writer ? std::move(writer)
                     : Writer([](const Frame& frame, const std::string& program) {
                           return saveScreenshot(frame, pictureFolder(), program);
                       })),
      longestWait_(longestWait),
      writing_(std::make_shared<Writing>()) {}

Screenshots::~Screenshots() {
    // A shot takes milliseconds; one that takes longer is held up by its file system, which
    // must not hold the program up at its end.
    std::unique_lock lock(writing_->lock);
    if (writing_->done.wait_for(lock, longestWait_, [&] { return writing_->count == 0; })) return;
    const std::string line = program_ + ": a screenshot is still being written and is given up\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

void Screenshots::save(const Frame& frame) {
    auto copy = std::make_shared<const Frame>(frame);
    {
        const std::lock_guard lock(writing_->lock);
        ++writing_->count;
    }
    // Detached, so that the program's end never waits on a shot for longer than longestWait;
    // the state it shares outlives the Screenshots.
    std::thread([copy, writing = writing_, writer = writer_, program = program_] {
        std::string line;
        try {
            line = program + ": saved the screen as " + writer(*copy, program) + "\n";
        } catch (const std::exception& error) {
            line = program + ": cannot save the screen: " + error.what() + "\n";
        }
        // One write, so that lines from shots and the program never mix.
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
        const std::lock_guard lock(writing->lock);
        --writing->count;
        writing->done.notify_all();
    }).detach();
}

}  // namespace title1
