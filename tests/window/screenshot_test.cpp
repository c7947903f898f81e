#include "hosts/window/screenshot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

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

}  // namespace
}  // namespace title1
