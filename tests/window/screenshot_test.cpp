#include "hosts/window/screenshot.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <vector>

#include "record/encode/png_writer.h"

namespace title1 {
namespace {

namespace fs = std::filesystem;

TEST(Screenshot, PicturesFolderFromUserDirs) {
    struct Case {
        std::string_view text;
        std::optional<std::string> folder;
    };
    const Case cases[] = {
        {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/home/ann/Pictures"},
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"",
         "/home/ann/Bilder"},
        {"  XDG_PICTURES_DIR = \"/srv/shots/\"  \n", "/srv/shots"},
        {"XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\" \\$x\"\n", "/home/ann/My \"Pics\" $x"},
        {"XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\n", "/home/ann/b"},
        // Nothing else is expanded, and nothing is run.
        {"XDG_PICTURES_DIR=\"$HOMEx/Pictures\"\n", std::nullopt},
        {"XDG_PICTURES_DIR=\"$(rm -rf ~)/Pictures\"\n", std::nullopt},
        {"XDG_PICTURES_DIR=\"${HOME}/Pictures\"\n", std::nullopt},
        {"XDG_PICTURES_DIR=\"Pictures\"\n", std::nullopt},
        {"XDG_PICTURES_DIR=$HOME/Pictures\n", std::nullopt},
        {"#XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", std::nullopt},
        {"XDG_PICTURES_DIRS=\"$HOME/Pictures\"\n", std::nullopt},
        // The home folder itself is how the folder is turned off.
        {"XDG_PICTURES_DIR=\"$HOME/\"\n", std::nullopt},
        {"XDG_PICTURES_DIR=\"$HOME\"\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(picturesDirFromUserDirs(c.text, "/home/ann"), c.folder) << c.text;
    }
    EXPECT_EQ(picturesDirFromUserDirs("XDG_PICTURES_DIR=\"$HOME/P\"", ""), std::nullopt);
}

class ScreenshotFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/title1-shot-test.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        frame_.attributes.fill(7);
        frame_.palette[7] = {63, 0, 21};
        for (std::size_t i = 0; i < frame_.rgb.size(); ++i)
            frame_.rgb[i] = toRgb888(frame_.palette[7]);
    }
    void TearDown() override { fs::remove_all(folder_); }

    static std::string bytes(const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    static std::string stampIn(std::time_t t) {
        std::tm local{};
        ::localtime_r(&t, &local);
        char text[32];
        std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
        return text;
    }

    std::string folder_;
    Frame frame_;
};

// Every shot gets a name of its own, never one that is taken, and holds the still the capture
// tool makes of the frame; no temporary is left behind.
TEST_F(ScreenshotFiles, NewNamesTheCaptureToolsBytesNothingReplaced) {
    const std::time_t now = std::time(nullptr);
    std::set<std::string> kept;
    for (std::time_t t : {now, now + 1}) {
        const std::string path = folder_ + "/title1-" + stampIn(t) + ".png";
        std::ofstream(path) << "keep";
        kept.insert(path);
    }
    const std::string reference = folder_ + "/reference";
    writePng(reference, frame_);

    std::set<std::string> saved;
    for (int i = 0; i < 3; ++i) saved.insert(saveScreenshot(frame_, folder_, "title1"));
    EXPECT_EQ(saved.size(), 3u);
    for (const std::string& path : saved) {
        EXPECT_FALSE(kept.contains(path)) << path;
        EXPECT_EQ(bytes(path), bytes(reference)) << path;
    }
    for (const std::string& path : kept) EXPECT_EQ(bytes(path), "keep") << path;
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder_)) {
        ++files;
        EXPECT_FALSE(entry.path().filename().string().starts_with('.')) << entry.path();
    }
    EXPECT_EQ(files, kept.size() + saved.size() + 1);
}

TEST_F(ScreenshotFiles, ModeIsTheUmasksAndAFolderThatCannotBeWrittenIsOneLine) {
    const mode_t old = ::umask(027);
    const std::string path = saveScreenshot(frame_, folder_, "title1");
    ::umask(old);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);

    try {
        saveScreenshot(frame_, folder_ + "/missing", "title1");
        FAIL() << "wrote into a missing folder";
    } catch (const std::runtime_error& error) {
        const std::string message = error.what();
        EXPECT_TRUE(message.starts_with("cannot write " + folder_ + "/missing/title1-")) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

// Whatever sits at a shot's name is left as it is, and the shot takes the next free name: the
// temporary is made in the picture folder itself, never where a link at the name points.
TEST_F(ScreenshotFiles, WhatIsAtANameIsNeitherOpenedNorFollowedNorReplaced) {
    const std::string elsewhere = folder_ + "/elsewhere";
    const std::string shots = folder_ + "/shots";
    fs::create_directory(elsewhere);
    fs::create_directory(shots);
    std::ofstream(elsewhere + "/theirs.png") << "theirs";
    struct Case {
        const char* name;
        std::function<void(const std::string&)> occupy;
        std::function<bool(const fs::path&)> untouched;
    };
    const Case cases[] = {
        {"a FIFO", [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
         [](const fs::path& at) { return fs::is_fifo(fs::symlink_status(at)); }},
        {"a device (a FIFO where this user cannot make one)",
         [](const std::string& at) {
             if (::mknod(at.c_str(), S_IFCHR | 0600, ::makedev(1, 3)) != 0) {
                 ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
             }
         },
         [](const fs::path& at) {
             const fs::file_status status = fs::symlink_status(at);
             return fs::is_character_file(status) || fs::is_fifo(status);
         }},
        {"a link to a device", [](const std::string& at) { fs::create_symlink("/dev/null", at); },
         [](const fs::path& at) { return fs::read_symlink(at) == "/dev/null"; }},
        {"a link into another folder",
         [&](const std::string& at) { fs::create_symlink(elsewhere + "/theirs.png", at); },
         [&](const fs::path& at) { return fs::read_symlink(at) == elsewhere + "/theirs.png"; }},
        {"a dangling link",
         [&](const std::string& at) { fs::create_symlink(elsewhere + "/none.png", at); },
         [&](const fs::path& at) { return fs::is_symlink(at) && !fs::exists(at); }},
    };
    const std::string reference = folder_ + "/reference";
    writePng(reference, frame_);
    for (const Case& c : cases) {
        fs::remove_all(shots);
        fs::create_directory(shots);
        // The names of this second and the next both taken, so the shot's first name is.
        const std::time_t now = std::time(nullptr);
        std::vector<fs::path> taken;
        for (std::time_t t : {now, now + 1}) {
            taken.push_back(shots + "/title1-" + stampIn(t) + ".png");
            c.occupy(taken.back());
        }
        const std::string path = saveScreenshot(frame_, shots, "title1");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path))) << c.name << ": " << path;
        EXPECT_EQ(bytes(path), bytes(reference)) << c.name;
        for (const fs::path& at : taken) EXPECT_TRUE(c.untouched(at)) << c.name << ": " << at;
        for (const auto& entry : fs::directory_iterator(shots)) {
            EXPECT_FALSE(entry.path().filename().string().starts_with('.'))
                << c.name << ": left " << entry.path();
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 1)
            << c.name << ": wrote into the folder a link points to";
        EXPECT_EQ(bytes(elsewhere + "/theirs.png"), "theirs") << c.name;
    }
}

// The user dirs' file is read only when it is a regular file of at most 64 KiB: a FIFO is not
// waited on, a device not read, and a link to a sound file followed.
TEST_F(ScreenshotFiles, TheUserDirsFileIsReadOnlyWhenItIsASmallRegularFile) {
    const std::string config = folder_ + "/config";
    const std::string pictures = folder_ + "/Pictures";
    fs::create_directory(config);
    fs::create_directory(pictures);
    const std::string sound = folder_ + "/user-dirs.sound";
    std::ofstream(sound) << "XDG_PICTURES_DIR=\"" << pictures << "\"\n";
    const std::string file = config + "/user-dirs.dirs";
    const std::string padded =
        std::string(64 * 1024, '#') + "\nXDG_PICTURES_DIR=\"" + pictures + "\"\n";
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string folder;
    };
    const Case cases[] = {
        {"a link to a sound file", [&] { fs::create_symlink(sound, file); }, pictures},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "."},
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", file); }, "."},
        {"a folder", [&] { fs::create_directory(file); }, "."},
        {"over 64 KiB", [&] { std::ofstream(file) << padded; }, "."},
    };
    const char* home = std::getenv("HOME");
    const std::string savedHome = home != nullptr ? home : "";
    ::setenv("HOME", folder_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::unsetenv("XDG_PICTURES_DIR");
    for (const Case& c : cases) {
        fs::remove_all(file);
        c.make();
        EXPECT_EQ(pictureFolder(), c.folder) << c.name;
    }
    ::setenv("HOME", savedHome.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
}

// The program's end waits on a shot held up (a file system that does not answer) only for the
// moment it is given, and says it gave the shot up.
TEST(Screenshots, AShotHeldUpIsGivenUpAtTheEnd) {
    testing::internal::CaptureStderr();
    {
        // A writer that never returns, as one in a file system that does not answer; its
        // thread goes with the test program.
        Screenshots shots(
            "title1",
            [](const Frame&, const std::string&) -> std::string {
                for (;;) ::pause();
            },
            std::chrono::milliseconds(50));
        shots.save(Frame{});
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "title1: a screenshot is still being written and is given up\n");
}

}  // namespace
}  // namespace title1
