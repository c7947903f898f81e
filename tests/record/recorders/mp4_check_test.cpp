// The top-level MP4 check a video passes before it is named: box chains that a finished file
// has (64-bit sizes of a large mdat, a last box sized 0 "to the end") and those of a file cut
// short or never an MP4.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "record/recorders/mp4_check.h"
#include "tests/support/capture_process.h"

namespace title1 {
namespace {

std::string box(const std::string& type, std::size_t payloadBytes) {
    const std::size_t size = 8 + payloadBytes;
    std::string bytes{static_cast<char>(size >> 24), static_cast<char>(size >> 16),
                      static_cast<char>(size >> 8), static_cast<char>(size)};
    return bytes + type + std::string(payloadBytes, '\0');
}

// A box with the 64-bit size form: size field 1, then the whole size in 8 bytes.
std::string largeBox(const std::string& type, std::size_t payloadBytes) {
    const std::uint64_t size = 16 + payloadBytes;
    std::string bytes = std::string("\0\0\0\1", 4) + type;
    for (int shift = 56; shift >= 0; shift -= 8) bytes += static_cast<char>(size >> shift);
    return bytes + std::string(payloadBytes, '\0');
}

struct Mp4Case {
    std::string name;
    std::string bytes;
    std::optional<std::string> problem;  // a part of the message, none for a good file
};

void PrintTo(const Mp4Case& c, std::ostream* os) {
    *os << c.name;
}

class Mp4Check : public ::testing::TestWithParam<Mp4Case> {};

TEST_P(Mp4Check, JudgesTheTopLevel) {
    const Mp4Case& c = GetParam();
    hosts_test::TempDir dir;
    const std::string path = (dir.work() / "v.mp4").string();
    std::ofstream(path, std::ios::binary) << c.bytes;
    const std::optional<std::string> problem = mp4Problem(path);
    if (!c.problem) {
        EXPECT_EQ(problem, std::nullopt) << *problem;
    } else {
        ASSERT_TRUE(problem.has_value());
        EXPECT_NE(problem->find(*c.problem), std::string::npos) << *problem;
    }
}

const std::string ftyp = box("ftyp", 8);

INSTANTIATE_TEST_SUITE_P(
    Cases, Mp4Check,
    ::testing::Values(
        Mp4Case{"Faststart", ftyp + box("moov", 20) + box("free", 0) + box("mdat", 100), {}},
        Mp4Case{"MdatFirst", ftyp + box("mdat", 100) + box("moov", 20), {}},
        Mp4Case{"LargeMdat", ftyp + box("moov", 20) + largeBox("mdat", 30), {}},
        Mp4Case{"LastBoxToTheEnd",
                ftyp + box("moov", 20) + std::string("\0\0\0\0mdat", 8) + std::string(50, 'x'),
                {}},
        Mp4Case{"Empty", "", "empty"}, Mp4Case{"NoMoov", ftyp + box("mdat", 100), "no 'moov' box"},
        Mp4Case{"NoMdat", ftyp + box("moov", 20), "no 'mdat' box"},
        Mp4Case{"NotFtypFirst", box("moov", 20) + ftyp + box("mdat", 10), "no 'ftyp' box first"},
        Mp4Case{"MdatCutShort", ftyp + box("moov", 20) + box("mdat", 100).substr(0, 60),
                "the 'mdat' box at byte 44 runs past the end of the file (108 bytes, 60 there)"},
        Mp4Case{"TrailingBytes", ftyp + box("moov", 20) + box("mdat", 10) + "abc",
                "not an MP4 box at byte 62"},
        Mp4Case{"SizeBelowItsHeader", ftyp + std::string("\0\0\0\4moov", 8), "is malformed"},
        Mp4Case{"LargeSizeCutShort", ftyp + box("moov", 20) + largeBox("mdat", 0).substr(0, 12),
                "cut short"},
        Mp4Case{"TextFile", "made by ffmpeg, not a video", "no 'ftyp' box first"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace title1
