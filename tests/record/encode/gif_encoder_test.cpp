// The GIF encoder and the resampler on pictures made for the purpose: which colour table a
// frame carries, what is transparent, how a picture with too many colours is reduced, and how
// the scan-out's frames become 2 cs samples.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "record/encode/gif_encoder.h"
#include "record/recorders/gif_recorder.h"
#include "tests/support/gif_reader.h"
#include "tests/support/recording_process.h"

namespace title1::recording_test {
namespace {

// A picture of one palette: a grey ramp, every pixel index 0 unless set.
std::unique_ptr<IndexedPicture> greyPicture() {
    auto picture = std::make_unique<IndexedPicture>();
    for (int i = 0; i < 256; ++i) picture->colours[i] = 0x010101u * i;
    picture->indices.fill(0);
    return picture;
}

void setPixel(IndexedPicture& picture, int x, int y, std::uint8_t index) {
    picture.indices[y * screenWidth + x] = index;
}

void updateShown(IndexedPicture& picture) {
    for (int i = 0; i < screenPixels; ++i) picture.shown[i] = picture.colours[picture.indices[i]];
}

class GifFile {
  public:
    GifFile() : path_((dir_.work() / "out.gif").string()), file_(path_) {}
    OutputFile& file() { return file_; }
    DecodedGif commitAndDecode() {
        file_.commit();
        return decodeGif(path_);
    }

  private:
    TempDir dir_;
    std::string path_;
    OutputFile file_;
};

// Later frames hold only the changed rectangle, the unchanged pixels inside it transparent;
// a local table only when a written colour is missing from the global one, and a colour that
// is in it under another index is written with that index.
TEST(GifEncoder, ChangedRectangleTransparencyAndLocalTableOnlyWhenNeeded) {
    GifFile out;
    GifEncoder encoder(out.file(), {1, 1});
    auto first = greyPicture();
    updateShown(*first);
    encoder.add(*first, 4);

    // Two pixels change to a grey the global table has at 200, here under index 7.
    auto second = greyPicture();
    second->colours[7] = 0xc8c8c8;
    setPixel(*second, 10, 10, 7);
    setPixel(*second, 20, 15, 7);
    updateShown(*second);
    encoder.add(*second, 2);

    // One pixel in a colour the global table lacks.
    auto third = greyPicture();
    third->colours[7] = 0xc8c8c8;
    third->colours[9] = 0x123456;
    setPixel(*third, 10, 10, 7);
    setPixel(*third, 20, 15, 7);
    setPixel(*third, 30, 40, 9);
    updateShown(*third);
    encoder.add(*third, 6);
    encoder.finish();

    const DecodedGif gif = out.commitAndDecode();
    ASSERT_TRUE(gif.ok);
    ASSERT_EQ(gif.frames.size(), 3u);
    EXPECT_EQ(gif.totalDelayCs(), 12);

    const GifFrame& b = gif.frames[1];
    EXPECT_FALSE(b.localMap);
    EXPECT_EQ(std::vector<int>({b.left, b.top, b.width, b.height}),
              std::vector<int>({10, 10, 11, 6}));
    ASSERT_NE(b.transparent, NO_TRANSPARENT_COLOR);
    EXPECT_NE(b.transparent, 200);
    std::multiset<int> written;
    for (std::uint8_t index : b.indices) {
        if (index != b.transparent) written.insert(index);
    }
    EXPECT_EQ(written, std::multiset<int>({200, 200}));

    const GifFrame& c = gif.frames[2];
    EXPECT_TRUE(c.localMap);
    EXPECT_EQ(std::vector<int>({c.left, c.top, c.width, c.height}),
              std::vector<int>({30, 40, 1, 1}));

    GifCanvas canvas(gif.width, gif.height);
    for (const GifFrame& frame : gif.frames) canvas.draw(frame);
    for (int i = 0; i < screenPixels; ++i) {
        ASSERT_EQ(canvas.at(i % screenWidth, i / screenWidth), third->shown[i]) << "pixel " << i;
    }
}

// A frame of one colour, attribute 0 at red level `red`, completed when frame `index` does.
Frame plainFrame(std::int64_t index, std::uint8_t red) {
    Frame frame;
    frame.index = index;
    frame.completedAt = frameCompleteInstant(index);
    frame.palette[0] = {red, 0, 0};
    frame.rgb.fill(toRgb888(frame.palette[0]));
    return frame;
}

// A frame whose rows carry more than 256 colours (the palette changed during its scan) is
// reduced to 256 without dithering, counted for the note, and shown as reduced.
TEST(GifRecorder, ReducesAFrameOfMoreThan256Colours) {
    GifFile out;
    GifRecorder recorder(out.file(), {1, 1});
    auto frame = std::make_unique<Frame>(plainFrame(0, 0));
    frame->paletteChangedDuringScan = true;
    // 1000 colours, 64 pixels each, in runs along the rows.
    for (int i = 0; i < screenPixels; ++i) {
        const std::uint32_t n = static_cast<std::uint32_t>(i / 64);
        frame->rgb[i] = (n % 10 * 25) << 16 | (n / 10 % 10 * 25) << 8 | (n / 100 * 25);
    }
    ASSERT_TRUE(recorder.wantsFrame(0, frame->completedAt));
    recorder.frameCompleted(*frame);
    recorder.finish(milliseconds(40));
    EXPECT_EQ(recorder.reducedPictures(), 1);

    const DecodedGif gif = out.commitAndDecode();
    ASSERT_TRUE(gif.ok);
    ASSERT_EQ(gif.frames.size(), 1u);
    GifCanvas canvas(gif.width, gif.height);
    canvas.draw(gif.frames[0]);
    std::set<std::uint32_t> colours;
    for (int i = 0; i < screenPixels; ++i) {
        colours.insert(canvas.at(i % screenWidth, i / screenWidth));
        // A run of one source colour stays one colour: no dithering.
        if (i % 64 != 0) {
            ASSERT_EQ(canvas.at(i % screenWidth, i / screenWidth),
                      canvas.at((i - 1) % screenWidth, (i - 1) / screenWidth));
        }
    }
    EXPECT_LE(colours.size(), 256u);
    EXPECT_GT(colours.size(), 200u);
}

struct Resampling {
    std::string name;
    std::int64_t frames;    // scan-out frames delivered, each a new colour unless steady
    bool steadyAfterFirst;  // every frame after the first shows the same picture
    EmuTime runEnd;
    std::vector<int> delays;  // the GIF's, in cs
};

void PrintTo(const Resampling& c, std::ostream* os) {
    *os << c.name;
}

class GifResampling : public ::testing::TestWithParam<Resampling> {};

// Samples every 20 ms show the frame current then; round(end / 20 ms) of them; identical
// consecutive samples merge.
TEST_P(GifResampling, SamplesEvery20MsOfEmulatedTime) {
    const Resampling& c = GetParam();
    GifFile out;
    GifRecorder recorder(out.file(), {1, 1});
    for (std::int64_t f = 0; f < c.frames; ++f) {
        const auto frame = std::make_unique<Frame>(
            plainFrame(f, static_cast<std::uint8_t>(c.steadyAfterFirst && f > 0 ? 1 : f)));
        if (recorder.wantsFrame(f, frame->completedAt)) recorder.frameCompleted(*frame);
    }
    recorder.finish(c.runEnd);
    const DecodedGif gif = out.commitAndDecode();
    ASSERT_TRUE(gif.ok);
    std::vector<int> delays;
    for (const GifFrame& frame : gif.frames) delays.push_back(frame.delayCs);
    EXPECT_EQ(delays, c.delays);
}

// Frame f completes at (449 f + 400) lines of 31.778 us: 12.71 ms, 26.98 ms, 41.25 ms, 55.52
// ms, 69.78 ms, ...; the samples at 0, 20, 40, 60 ms show frames 0, 0, 1, 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, GifResampling,
    ::testing::Values(Resampling{"FourSamples", 5, false, milliseconds(80), {4, 2, 2}},
                      // 69 ms rounds to 3 samples (60 ms); 71 ms to 4 (80 ms).
                      Resampling{"EndRoundsDown", 4, false, milliseconds(69), {4, 2}},
                      Resampling{"EndRoundsUp", 5, false, milliseconds(71), {4, 2, 2}},
                      Resampling{"ShortRunIsOneSample", 1, false, milliseconds(15), {2}},
                      // Samples up to 100 ms (110 ms rounds half up): frames 0, 0, 1, 3, 4, 6.
                      Resampling{"SteadyPictureMerges", 7, true, milliseconds(110), {4, 8}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace title1::recording_test
