// The blocks of a GIF89a file, appended to a byte buffer: the header with the logical screen
// and its global colour table, the loop-forever application extension, an image (graphic
// control extension, descriptor, optional local table, LZW data in sub-blocks of at most 255
// bytes) and the trailer. Colour tables hold 2^k entries (k from 1 to 8), padded with black.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace title1 {

using GifBytes = std::vector<std::uint8_t>;

// What a viewer does with a frame's area before the next: leave it ("do not dispose").
constexpr int gifDisposeDoNot = 1;
constexpr int gifNoTransparency = -1;

struct GifImage {
    int left = 0, top = 0, width = 0, height = 0;
    int delayCs = 0;
    int transparent = gifNoTransparency;
    std::vector<std::uint32_t> localColours;  // 0x00RRGGBB; empty: the global table
    int minCodeSize = 2;
    GifBytes data;  // the LZW codes
};

// The entries a table needs for `colours` of them: the next power of two, at least 2.
int gifTableEntries(int colours);

void putGifHeader(GifBytes& out, int width, int height, std::span<const std::uint32_t> global);
void putGifLoopForever(GifBytes& out);
void putGifImage(GifBytes& out, const GifImage& image);
void putGifTrailer(GifBytes& out);

}  // namespace title1
