// The window's screenshots on Windows: each under a new name, taken by a move that replaces
// nothing, whatever has the name; the capture tool's bytes; no temporary left. (On Linux the
// same is tested with links, FIFOs and devices in screenshot_test.cpp.)
#ifdef _WIN32
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "hosts/window/screenshot.h"
#include "record/encode/png_writer.h"

namespace title1 {
namespace {

namespace fs = std::filesystem;

std::string bytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string stampIn(std::time_t t) {
    std::tm local{};
    localtime_s(&local, &t);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

TEST(ScreenshotWindows, NewNamesNothingReplacedNoTemporaryLeft) {
    const fs::path folder =
        fs::temp_directory_path() /
        ("title1-shots-" + stampIn(std::time(nullptr)) + "-" + std::to_string(std::rand()));
    fs::create_directories(folder);
    Frame frame;
    frame.attributes.fill(7);
    frame.palette[7] = {63, 0, 21};
    for (auto& pixel : frame.rgb) pixel = toRgb888(frame.palette[7]);
    const fs::path reference = folder / "reference";
    writePng(reference.string(), frame);

    // The names the next shots would take, for this second and the next: a folder, files and
    // a read-only file at them.
    const std::time_t now = std::time(nullptr);
    std::set<fs::path> taken;
    for (const std::time_t t : {now, now + 1}) {
        taken.insert(folder / ("title1-" + stampIn(t) + ".png"));
        taken.insert(folder / ("title1-" + stampIn(t) + "-2.png"));
    }
    int kind = 0;
    for (const fs::path& path : taken) {
        if (kind++ == 0) {
            fs::create_directory(path);
            continue;
        }
        std::ofstream(path, std::ios::binary) << "keep";
        if (kind == 3) fs::permissions(path, fs::perms::owner_write, fs::perm_options::remove);
    }

    std::set<fs::path> saved;
    for (int i = 0; i < 3; ++i) saved.insert(saveScreenshot(frame, folder.string(), "title1"));
    EXPECT_EQ(saved.size(), 3u);
    for (const fs::path& path : saved) {
        EXPECT_FALSE(taken.contains(path)) << path;
        EXPECT_EQ(bytes(path), bytes(reference)) << path;
    }
    for (const fs::path& path : taken) {
        if (fs::is_regular_file(path))
            EXPECT_EQ(bytes(path), "keep") << path;
        else
            EXPECT_TRUE(fs::is_directory(path)) << path;
    }
    std::size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        ++entries;
        EXPECT_FALSE(entry.path().filename().string().starts_with('.')) << entry.path();
    }
    EXPECT_EQ(entries, taken.size() + saved.size() + 1);
    for (const fs::path& path : taken) {
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace title1
#endif
