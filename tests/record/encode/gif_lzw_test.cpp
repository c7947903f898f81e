// The LZW compressor, read back by giflib: the same indices come out for every code size,
// through widening codes, full tables and their clear codes, long runs and single pixels.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "record/encode/gif_blocks.h"
#include "record/encode/gif_lzw.h"
#include "tests/support/gif_reader.h"
#include "tests/support/recording_process.h"

namespace title1::recording_test {
namespace {

struct LzwCase {
    std::string name;
    int width, height;
    int minCodeSize;
    std::vector<std::uint8_t> (*indices)(int count, int colours);
};

void PrintTo(const LzwCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<std::uint8_t> noise(int count, int colours) {
    std::vector<std::uint8_t> out;
    std::uint32_t seed = 1;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        out.push_back(static_cast<std::uint8_t>((seed >> 16) % colours));
    }
    return out;
}

std::vector<std::uint8_t> oneRun(int count, int colours) {
    return std::vector<std::uint8_t>(count, static_cast<std::uint8_t>(colours - 1));
}

// Runs of growing length, every index in turn: strings of every length up to the limit.
std::vector<std::uint8_t> growingRuns(int count, int colours) {
    std::vector<std::uint8_t> out;
    for (int run = 1; static_cast<int>(out.size()) < count; ++run) {
        out.insert(out.end(), std::min<std::size_t>(run, count - out.size()),
                   static_cast<std::uint8_t>(run % colours));
    }
    return out;
}

// Reads the codes as a decoder does, counting pixels: true when the end code comes, at the
// width the decoder then reads, right after the last pixel and at the end of the data.
// (giflib stops once it has every pixel and never reads the end code.)
bool endsWithTheEndCode(const std::vector<std::uint8_t>& data, int minCodeSize, int pixels) {
    const int clearCode = 1 << minCodeSize, endCode = clearCode + 1;
    std::vector<int> length(4096, 1);
    int width = minCodeSize + 1, next = endCode + 1, previous = -1, seen = 0;
    std::size_t bit = 0;
    while (bit + width <= data.size() * 8) {
        int code = 0;
        for (int b = 0; b < width; ++b, ++bit) code |= (data[bit / 8] >> (bit % 8) & 1) << b;
        if (code == clearCode) {
            width = minCodeSize + 1;
            next = endCode + 1;
            previous = -1;
            continue;
        }
        if (code == endCode) return seen == pixels && (bit + 7) / 8 == data.size();
        if (code > next || (code == next && previous < 0)) return false;
        if (previous >= 0 && next < 4096) {
            length[next] = length[previous] + 1;
            if (++next == 1 << width && width < 12) ++width;
        }
        seen += length[code];
        previous = code;
    }
    return false;
}

class Lzw : public ::testing::TestWithParam<LzwCase> {};

TEST_P(Lzw, GiflibReadsBackTheSameIndices) {
    const LzwCase& c = GetParam();
    const std::vector<std::uint8_t> indices = c.indices(c.width * c.height, 1 << c.minCodeSize);
    GifImage image;
    image.width = c.width;
    image.height = c.height;
    image.delayCs = 2;
    image.minCodeSize = c.minCodeSize;
    LzwCompressor lzw;
    lzw.compress(indices, c.minCodeSize, image.data);
    EXPECT_TRUE(endsWithTheEndCode(image.data, c.minCodeSize, c.width * c.height));
    // A second use starts afresh.
    std::vector<std::uint8_t> again;
    lzw.compress(indices, c.minCodeSize, again);
    EXPECT_EQ(again, image.data);

    GifBytes bytes;
    std::vector<std::uint32_t> greys(1u << c.minCodeSize);
    for (std::size_t i = 0; i < greys.size(); ++i) greys[i] = 0x010101u * i;
    putGifHeader(bytes, c.width, c.height, greys);
    putGifImage(bytes, image);
    putGifTrailer(bytes);
    TempDir dir;
    const std::string path = (dir.work() / "lzw.gif").string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    const DecodedGif gif = decodeGif(path);
    ASSERT_TRUE(gif.ok);
    ASSERT_EQ(gif.frames.size(), 1u);
    EXPECT_EQ(gif.frames[0].indices, indices);
}

// Every length of noise up to a few full tables, so that the stream ends on every width and
// byte boundary: a decoder that reads the end code finds it where it reads it.
TEST(LzwEnd, EndCodeWhereTheDecoderReadsIt) {
    LzwCompressor lzw;
    std::vector<std::uint8_t> data;
    for (int minCodeSize : {2, 3, 8}) {
        const std::vector<std::uint8_t> all = noise(20000, 1 << minCodeSize);
        for (int count = 1; count <= 20000; count += count < 600 ? 1 : 97) {
            lzw.compress(std::span(all).first(count), minCodeSize, data);
            ASSERT_TRUE(endsWithTheEndCode(data, minCodeSize, count))
                << count << " pixels, code size " << minCodeSize;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Lzw,
    ::testing::Values(LzwCase{"OnePixel", 1, 1, 2, oneRun}, LzwCase{"OneRowOfTwo", 2, 1, 2, noise},
                      // Noise fills the table again and again: every width, every clear.
                      LzwCase{"NoiseOfFourColours", 640, 400, 2, noise},
                      LzwCase{"NoiseOf256Colours", 500, 300, 8, noise},
                      LzwCase{"NoiseOf32Colours", 333, 77, 5, noise},
                      LzwCase{"OneLongRun", 2000, 1000, 2, oneRun},
                      LzwCase{"GrowingRunsOf128Colours", 1600, 1200, 7, growingRuns},
                      LzwCase{"GrowingRunsOf8Colours", 700, 300, 3, growingRuns}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace title1::recording_test
