// title1-capture --gif, decoded with giflib and held against the scan-out of the same run
// played in-process: the file's shape, its timing, and the pictures a viewer sees, which
// ffmpeg's decoder sees too; and its size beside what an optimiser makes of it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "record/recorders/gif_recorder.h"
#include "tests/support/gif_reader.h"
#include "tests/support/recording_process.h"
#include "tests/support/scan_out_reference.h"

namespace title1::recording_test {
namespace {

struct GifCase {
    std::string name;
    std::vector<std::string> options;  // beside --gif
    std::vector<std::string> keys;     // --key specs
    PictureScale scale;
};

void PrintTo(const GifCase& c, std::ostream* os) {
    *os << c.name;
}

// ffmpeg's framecrc sum of a picture as 8-bit RGB rows: Adler-32 started at 0.
std::uint32_t rgbChecksum(const GifCanvas& canvas, int width, int height) {
    std::uint32_t a = 0, b = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t rgb = canvas.at(x, y);
            for (int shift : {16, 8, 0}) {
                a = (a + (rgb >> shift & 0xff)) % 65521;
                b = (b + a) % 65521;
            }
        }
    }
    return b << 16 | a;
}

// The last field of each frame line of ffmpeg's framecrc output.
std::vector<std::uint32_t> ffmpegChecksums(const std::string& text) {
    std::vector<std::uint32_t> sums;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        sums.push_back(
            static_cast<std::uint32_t>(std::stoul(line.substr(line.rfind("0x") + 2), nullptr, 16)));
    }
    return sums;
}

class CaptureGif : public ::testing::TestWithParam<GifCase> {};

// Every picture of the GIF is the frame current at each of its sample instants (every 20 ms),
// pixel for pixel, and the file has the form a browser plays well.
TEST_P(CaptureGif, ShowsTheScanOutAtEverySampleInstant) {
    const GifCase& c = GetParam();
    TempDir dir;
    std::vector<std::string> args = {"--gif", "show.gif"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    for (const std::string& key : c.keys) args.insert(args.end(), {"--key", key});
    const ProcessResult result = runRecording(dir, args);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");  // nothing to reduce in this show: no note

    const DecodedGif gif = decodeGif((dir.work() / "show.gif").string());
    ASSERT_TRUE(gif.ok);
    ASSERT_FALSE(gif.frames.empty());
    EXPECT_EQ(gif.version, "GIF89a");
    EXPECT_EQ(gif.width, c.scale.width());
    EXPECT_EQ(gif.height, c.scale.height());
    EXPECT_EQ(gif.loopCount, 0);  // forever

    // The run lasts D; the GIF round(D / 20 ms) samples of 2 cs: D within a hundredth.
    const RunOptions run = runOptionsFor(c.keys);
    EmuTime duration = 0;
    const auto phases = phaseStarts(run, &duration);
    const double durationCs = toSeconds(duration) * 100;
    EXPECT_LE(std::abs(gif.totalDelayCs() - durationCs), 1.0)
        << gif.totalDelayCs() << " cs for " << durationCs;

    const GifFrame& first = gif.frames.front();
    EXPECT_EQ(first.width * first.height, gif.width * gif.height);
    EXPECT_EQ(first.transparent, NO_TRANSPARENT_COLOR);
    EXPECT_FALSE(first.localMap);
    for (const GifFrame& frame : gif.frames) {
        EXPECT_FALSE(frame.localMap);  // the show's colours fit one table
        EXPECT_EQ(frame.disposal, DISPOSE_DO_NOT);
        EXPECT_GE(frame.delayCs, 2);
        EXPECT_EQ(frame.delayCs % 2, 0);
        EXPECT_LE(frame.left + frame.width, gif.width);
        EXPECT_LE(frame.top + frame.height, gif.height);
    }

    // The scan-out at every sample instant, with three moments kept whole.
    const int samples = gif.totalDelayCs() / 2;
    std::vector<EmuTime> instants;
    instants.reserve(static_cast<std::size_t>(samples));
    for (int k = 0; k < samples; ++k) instants.push_back(k * gifSamplePeriod);
    auto sampleIn = [&](const std::string& phase, const std::string& next) {
        const EmuTime middle = (phases.at(phase) + phases.at(next)) / 2;
        return middle / gifSamplePeriod * gifSamplePeriod;
    };
    std::vector<EmuTime> kept;
    std::vector<std::string> keptNames;
    if (c.keys.empty()) {
        kept = {sampleIn("slideTitle", "raiseCredits"), sampleIn("glowBackground", "fadeInFrame"),
                sampleIn("holdPicture", "closeCurtain")};
        keptNames = {"mid-slide", "mid-glow", "finished"};
    }
    CurrentFrames reference(instants, kept);
    RunOptions withFrames = run;
    withFrames.frames = &reference;
    runTitle(withFrames);

    // A new GIF frame exactly where the picture changes from one sample to the next.
    int changes = 1;
    for (int k = 1; k < samples; ++k) changes += reference.hashes()[k] != reference.hashes()[k - 1];
    EXPECT_EQ(static_cast<int>(gif.frames.size()), changes);

    GifCanvas canvas(gif.width, gif.height);
    std::vector<std::uint32_t> checksums;  // of each composited picture, as ffmpeg sums it
    int sample = 0;
    for (std::size_t i = 0; i < gif.frames.size(); ++i) {
        canvas.draw(gif.frames[i]);
        checksums.push_back(rgbChecksum(canvas, gif.width, gif.height));
        ScreenRgb seen{};
        bool uniformBlocks = true;
        for (int y = 0; y < gif.height; ++y) {
            for (int x = 0; x < gif.width; ++x) {
                const std::uint32_t& cell =
                    seen[(y / c.scale.down) * screenWidth + x / c.scale.across];
                if (x % c.scale.across == 0 && y % c.scale.down == 0) {
                    seen[(y / c.scale.down) * screenWidth + x / c.scale.across] = canvas.at(x, y);
                } else {
                    uniformBlocks = uniformBlocks && canvas.at(x, y) == cell;
                }
            }
        }
        EXPECT_TRUE(uniformBlocks) << "frame " << i << " is not a nearest-neighbour upscale";
        const std::uint64_t hash = pictureHash(seen);
        for (int k = 0; k < gif.frames[i].delayCs / 2; ++k, ++sample) {
            ASSERT_EQ(hash, reference.hashes()[sample])
                << "GIF frame " << i << " differs from the scan-out at "
                << toSeconds(sample * gifSamplePeriod) << " s";
        }
        for (std::size_t m = 0; m < kept.size(); ++m) {
            const int keptSample = static_cast<int>(kept[m] / gifSamplePeriod);
            if (keptSample < sample - gif.frames[i].delayCs / 2 || keptSample >= sample) continue;
            const Frame& frame = reference.kept(m);
            int wrong = 0;
            for (std::size_t p = 0; p < seen.size(); ++p) wrong += seen[p] != frame.rgb[p];
            EXPECT_EQ(wrong, 0) << keptNames[m] << " (frame " << frame.index << ", palette "
                                << (frame.paletteChangedDuringScan ? "changed" : "steady")
                                << " during its scan): pixels differ";
        }
    }

    // A second decoder, ffmpeg's, composites the same pictures.
    std::string err;
    ASSERT_EQ(shellIn(dir,
                      "ffmpeg -v error -nostdin -i show.gif -fps_mode passthrough -pix_fmt rgb24 "
                      "-f framecrc - > frames.crc",
                      &err),
              0)
        << err << "(ffmpeg comes with scripts/setup.sh --tests)";
    EXPECT_EQ(ffmpegChecksums(readFile(dir.work() / "frames.crc")), checksums);
}

INSTANTIATE_TEST_SUITE_P(
    Scales, CaptureGif,
    ::testing::Values(GifCase{"WholeShowAtTheDefaultTwice", {}, {}, {2, 2}},
                      GifCase{"WholeShowAtScale1", {"--scale", "1"}, {}, {1, 1}},
                      GifCase{"SkippedAtTheAspectScale", {"--aspect"}, {"esc@1.5"}, {5, 6}}),
    [](const auto& info) { return info.param.name; });

// The whole show at the default scale comes to at most 5 % more than gifsicle -O3, an
// optimiser of GIF files, makes of the same file.
TEST(CaptureGifSize, WithinFivePercentOfAnOptimiser) {
    TempDir dir;
    const ProcessResult result = runRecording(dir, {"--gif", "show.gif"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    std::string err;
    ASSERT_EQ(shellIn(dir, "gifsicle -O3 show.gif -o optimised.gif", &err), 0)
        << err << "(gifsicle comes with scripts/setup.sh)";
    const auto ours = fs::file_size(dir.work() / "show.gif");
    const auto optimised = fs::file_size(dir.work() / "optimised.gif");
    EXPECT_LE(ours, optimised * 105 / 100) << ours << " bytes; gifsicle -O3: " << optimised;
}

}  // namespace
}  // namespace title1::recording_test
