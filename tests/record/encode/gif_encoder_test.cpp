// The GIF encoder and the resampler on pictures made for the purpose: which colour tables the
// file carries, that every frame composites to its picture exactly, where transparency is used,
// how a picture with too many colours is reduced, and how the scan-out's frames become 2 cs
// samples.
#include <gtest/gtest.h>

#include <filesystem>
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
    std::uintmax_t bytes() const { return std::filesystem::file_size(path_); }

  private:
    TempDir dir_;
    std::string path_;
    OutputFile file_;
};

// The pictures through the encoder at scale 1, each shown 2 cs; the file decoded.
DecodedGif encode(const std::vector<const IndexedPicture*>& pictures, std::uintmax_t* bytes) {
    GifFile out;
    GifEncoder encoder(out.file(), {1, 1});
    for (const IndexedPicture* picture : pictures) encoder.add(*picture, 2);
    encoder.finish();
    DecodedGif gif = out.commitAndDecode();
    if (bytes != nullptr) *bytes = out.bytes();
    return gif;
}

// After each frame the viewer sees its picture, pixel for pixel.
void expectCompositesTo(const DecodedGif& gif, const std::vector<const IndexedPicture*>& shown) {
    ASSERT_EQ(gif.frames.size(), shown.size());
    GifCanvas canvas(gif.width, gif.height);
    for (std::size_t f = 0; f < shown.size(); ++f) {
        canvas.draw(gif.frames[f]);
        for (int i = 0; i < screenPixels; ++i) {
            ASSERT_EQ(canvas.at(i % screenWidth, i / screenWidth), shown[f]->shown[i])
                << "frame " << f << ", pixel " << i;
        }
    }
}

// The colours of the whole run go into one global table no bigger than they need; later
// frames hold only the changed rectangle; a colour met under another picture index is found
// in the table; a delay too long for one frame goes on in a frame that changes nothing.
TEST(GifEncoder, OneGlobalTableOfTheColoursUsedAndChangedRectangles) {
    auto first = greyPicture();
    setPixel(*first, 0, 0, 1);
    setPixel(*first, 1, 0, 2);
    updateShown(*first);
    // Grey 2 under index 7, and a new colour under index 9.
    auto second = greyPicture();
    *second = *first;
    second->colours[7] = 0x020202;
    second->colours[9] = 0x123456;
    setPixel(*second, 10, 10, 7);
    setPixel(*second, 30, 40, 9);
    updateShown(*second);

    GifFile out;
    GifEncoder encoder(out.file(), {1, 1});
    encoder.add(*first, 4);
    encoder.add(*second, 70000);  // over the 16-bit delay field
    encoder.finish();
    const DecodedGif gif = out.commitAndDecode();
    ASSERT_TRUE(gif.ok);
    EXPECT_EQ(gif.globalEntries, 4);  // black, grey 1, grey 2, the new colour
    ASSERT_EQ(gif.frames.size(), 3u);
    for (const GifFrame& frame : gif.frames) EXPECT_FALSE(frame.localMap);
    EXPECT_EQ(gif.totalDelayCs(), 70004);
    const GifFrame& b = gif.frames[1];
    EXPECT_EQ(std::vector<int>({b.left, b.top, b.width, b.height}),
              std::vector<int>({10, 10, 21, 31}));
    const GifFrame& c = gif.frames[2];
    EXPECT_EQ(c.width * c.height, 1);
    expectCompositesTo(gif, {first.get(), second.get(), second.get()});
}

// More than 256 colours over the run: the frame whose colours the full global table lacks
// carries its own table; a later frame of colours it has goes back to it.
TEST(GifEncoder, LocalTableOnlyForColoursTheGlobalTableLacks) {
    auto stripes = [](std::uint32_t base) {
        auto picture = std::make_unique<IndexedPicture>();
        for (int i = 0; i < 200; ++i) picture->colours[i] = base + static_cast<std::uint32_t>(i);
        for (int p = 0; p < screenPixels; ++p) picture->indices[p] = p % screenWidth * 200 / 320;
        updateShown(*picture);
        return picture;
    };
    auto a = stripes(0x100000), b = stripes(0x200000);
    auto c = std::make_unique<IndexedPicture>(*a);
    setPixel(*c, 5, 5, 150);
    updateShown(*c);
    const DecodedGif gif = encode({a.get(), b.get(), c.get()}, nullptr);
    ASSERT_TRUE(gif.ok);
    EXPECT_EQ(gif.globalEntries, 256);
    ASSERT_EQ(gif.frames.size(), 3u);
    EXPECT_FALSE(gif.frames[0].localMap);
    EXPECT_TRUE(gif.frames[1].localMap);
    EXPECT_FALSE(gif.frames[2].localMap);
    expectCompositesTo(gif, {a.get(), b.get(), c.get()});
}

// Over a busy picture, two changed pixels in opposite corners cost a few bytes: the rest of
// the screen-wide rectangle is transparent. A rectangle changed throughout is written without
// transparency, which would only take an index.
TEST(GifEncoder, TransparencyWhereItCompressesBetter) {
    auto noise = greyPicture();
    std::uint32_t seed = 12345;
    for (int p = 0; p < screenPixels; ++p) {
        seed = seed * 1103515245u + 12345u;
        noise->indices[p] = static_cast<std::uint8_t>(seed >> 28);  // 16 greys
    }
    updateShown(*noise);
    auto corners = std::make_unique<IndexedPicture>(*noise);
    setPixel(*corners, 0, 0, 40);
    setPixel(*corners, screenWidth - 1, screenHeight - 1, 40);
    updateShown(*corners);
    auto block = std::make_unique<IndexedPicture>(*corners);
    for (int y = 50; y < 80; ++y) {
        for (int x = 100; x < 140; ++x) setPixel(*block, x, y, 41);
    }
    updateShown(*block);

    std::uintmax_t alone = 0, withCorners = 0;
    encode({noise.get()}, &alone);
    const DecodedGif gif = encode({noise.get(), corners.get(), block.get()}, &withCorners);
    ASSERT_TRUE(gif.ok);
    ASSERT_EQ(gif.frames.size(), 3u);
    EXPECT_EQ(gif.frames[1].width * gif.frames[1].height, screenPixels);
    EXPECT_NE(gif.frames[1].transparent, NO_TRANSPARENT_COLOR);
    EXPECT_EQ(gif.frames[2].transparent, NO_TRANSPARENT_COLOR);
    // The noise alone takes tens of kilobytes; the two later frames a few hundred bytes.
    EXPECT_GT(alone, 20000u);
    EXPECT_LT(withCorners - alone, 600u);
    expectCompositesTo(gif, {noise.get(), corners.get(), block.get()});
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

// Frames whose rows carry more than 256 colours (the palette changed during their scan) are
// reduced to 256 without dithering, counted for the note, and shown as reduced; a second
// such frame, of other colours, gets a table of its own.
TEST(GifRecorder, ReducesFramesOfMoreThan256Colours) {
    GifFile out;
    GifRecorder recorder(out.file(), {1, 1});
    for (std::int64_t f = 0; f < 2; ++f) {
        auto frame = std::make_unique<Frame>(plainFrame(f, 0));
        frame->paletteChangedDuringScan = true;
        // 1000 colours, 64 pixels each, in runs along the rows; the second frame's are others.
        for (int i = 0; i < screenPixels; ++i) {
            const std::uint32_t n = static_cast<std::uint32_t>(i / 64);
            frame->rgb[i] = (n % 10 * 25 + f) << 16 | (n / 10 % 10 * 25) << 8 | (n / 100 * 25);
        }
        ASSERT_TRUE(recorder.wantsFrame(f, frame->completedAt));
        recorder.frameCompleted(*frame);
    }
    recorder.finish(milliseconds(60));  // samples at 0, 20 and 40 ms: frames 0, 0 and 1
    EXPECT_EQ(recorder.reducedPictures(), 2);

    const DecodedGif gif = out.commitAndDecode();
    ASSERT_TRUE(gif.ok);
    ASSERT_EQ(gif.frames.size(), 2u);
    EXPECT_FALSE(gif.frames[0].localMap);
    EXPECT_TRUE(gif.frames[1].localMap);
    GifCanvas canvas(gif.width, gif.height);
    for (const GifFrame& frame : gif.frames) {
        canvas.draw(frame);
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
