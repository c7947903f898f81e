#include "hosts/window/screenshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "record/encode/png_writer.h"
#include "record/output/output_file.h"

namespace title1 {
namespace {

constexpr std::string_view picturesKey = "XDG_PICTURES_DIR";
constexpr int maxNameAttempts = 1000;

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

bool isFolder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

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

std::string fileText(const std::string& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string timeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[32] = "";
    if (::localtime_r(&now, &local) != nullptr) {
        std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    }
    return text;
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

// Gives the finished temporary `written` the name `path` unless that exists: a hard link, or,
// on a file system without them, the name taken by an empty file that the temporary then
// replaces. Returns false when the name is taken.
bool linkAsNew(const std::string& written, const std::string& path) {
    if (::link(written.c_str(), path.c_str()) == 0) return true;
    if (errno == EEXIST) return false;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) {
        throw std::runtime_error(cannotWrite(path, std::strerror(errno)));
    }
    const int placeholder = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (placeholder < 0) {
        if (errno == EEXIST) return false;
        throw std::runtime_error(cannotWrite(path, std::strerror(errno)));
    }
    ::close(placeholder);
    if (::rename(written.c_str(), path.c_str()) != 0) {
        const int cause = errno;
        ::unlink(path.c_str());
        throw std::runtime_error(cannotWrite(path, std::strerror(cause)));
    }
    return true;
}

}  // namespace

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

std::string pictureFolder() {
    if (auto folder = environment("XDG_PICTURES_DIR"); folder && isFolder(*folder)) {
        return *folder;
    }
    const std::string home = environment("HOME").value_or("");
    std::string config;
    if (auto configHome = environment("XDG_CONFIG_HOME");
        configHome && configHome->front() == '/') {
        config = *configHome;
    } else if (!home.empty()) {
        config = home + "/.config";
    }
    if (!config.empty()) {
        const auto folder = picturesDirFromUserDirs(fileText(config + "/user-dirs.dirs"), home);
        if (folder && isFolder(*folder)) return *folder;
    }
    return ".";
}

std::string saveScreenshot(const Frame& frame, const std::string& folder,
                           const std::string& program) {
    const std::string stem = joined(folder, program + "-" + timeStamp());
    OutputFile file(stem + ".png");
    writePng(file, frame);
    file.close();
    for (int attempt = 1; attempt <= maxNameAttempts; ++attempt) {
        std::string path =
            attempt == 1 ? stem + ".png" : stem + "-" + std::to_string(attempt) + ".png";
        // The temporary is removed when `file` goes; the name keeps the picture.
        if (linkAsNew(file.writePath(), path)) return path;
    }
    throw std::runtime_error(cannotWrite(stem + ".png", "every name for it is taken"));
}

Screenshots::~Screenshots() {
    for (std::future<void>& shot : writing_) shot.wait();
}

void Screenshots::save(const Frame& frame) {
    std::erase_if(writing_, [](const std::future<void>& shot) {
        return shot.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    auto copy = std::make_shared<const Frame>(frame);
    writing_.push_back(std::async(std::launch::async, [copy, program = program_] {
        std::string line;
        try {
            line = program + ": saved the screen as " +
                   saveScreenshot(*copy, pictureFolder(), program) + "\n";
        } catch (const std::exception& error) {
            line = program + ": cannot save the screen: " + error.what() + "\n";
        }
        std::cerr << line << std::flush;
    }));
}

}  // namespace title1
