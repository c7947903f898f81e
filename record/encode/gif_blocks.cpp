/*
 * Serialises a looping GIF89a by appending bytes to the caller's buffer. The header must come
 * first, then the loop extension, the images and the trailer. Global and local colour tables both
 * take their padded size from gifTableEntries(), which feeds the size bits and putTable() alike,
 * so the announced size matches the bytes that follow. Callers keep values within their fields, as
 * the casts drop higher bits.
 */
#include "record/encode/gif_blocks.h"

#include <algorithm>
#include <bit>

namespace title1 {
namespace {

// Low byte first, as GIF stores 16-bit fields: 640 (0x0280) becomes 80 02.
void put16(GifBytes& out, int value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// The packed field's size bits: the table holds 2^(bits + 1) entries.
int tableSizeBits(int entries) {
    // Needs a power of two: 2 gives 0, and 256 gives 7, the most the three-bit field holds.
    return std::countr_zero(static_cast<unsigned>(entries)) - 1;
}

void putTable(GifBytes& out, std::span<const std::uint32_t> colours, int entries) {
    for (int i = 0; i < entries; ++i) {
        const std::uint32_t rgb = i < static_cast<int>(colours.size()) ? colours[i] : 0;
        out.push_back(static_cast<std::uint8_t>(rgb >> 16));
        out.push_back(static_cast<std::uint8_t>(rgb >> 8));
        out.push_back(static_cast<std::uint8_t>(rgb));
    }
}

}  // namespace

int gifTableEntries(int colours) {
    return static_cast<int>(std::bit_ceil(static_cast<unsigned>(std::max(colours, 2))));
}

void putGifHeader(GifBytes& out, int width, int height, std::span<const std::uint32_t> global) {
    static constexpr char signature[] = "GIF89a";
    out.insert(out.end(), signature, signature + 6);
    put16(out, width);
    put16(out, height);
    const int entries = gifTableEntries(static_cast<int>(global.size()));
    // A global table, 8 bits per primary in the source, not sorted.
    out.push_back(static_cast<std::uint8_t>(0x80 | 7 << 4 | tableSizeBits(entries)));
    out.push_back(0);  // background: index 0
    out.push_back(0);  // no pixel aspect ratio given
    putTable(out, global, entries);
}

void putGifLoopForever(GifBytes& out) {
    static constexpr char application[] = "\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00";
    // Sized with sizeof because the data itself contains zero bytes; the 1 taken off is the
    // literal's own terminator.
    out.insert(out.end(), application, application + sizeof application - 1);
}

void putGifImage(GifBytes& out, const GifImage& image) {
    const bool transparent = image.transparent != gifNoTransparency;
    out.insert(out.end(), {0x21, 0xf9, 4});
    // The disposal method sits above the transparency flag in bit 0: the byte is 5 with a
    // transparent index and 4 without, when the index written below is a mere filler.
    out.push_back(static_cast<std::uint8_t>(gifDisposeDoNot << 2 | (transparent ? 1 : 0)));
    put16(out, image.delayCs);
    out.push_back(static_cast<std::uint8_t>(transparent ? image.transparent : 0));
    out.push_back(0);

    out.push_back(0x2c);
    put16(out, image.left);
    put16(out, image.top);
    put16(out, image.width);
    put16(out, image.height);
    if (image.localColours.empty()) {
        out.push_back(0);
    } else {
        const int entries = gifTableEntries(static_cast<int>(image.localColours.size()));
        out.push_back(static_cast<std::uint8_t>(0x80 | tableSizeBits(entries)));
        putTable(out, image.localColours, entries);
    }
    out.push_back(static_cast<std::uint8_t>(image.minCodeSize));
    // 600 bytes go out as blocks of 255, 255 and 90. The zero length after the loop ends the data
    // and is needed even when there is none.
    for (std::size_t at = 0; at < image.data.size(); at += 255) {
        const std::size_t size = std::min<std::size_t>(255, image.data.size() - at);
        out.push_back(static_cast<std::uint8_t>(size));
        out.insert(out.end(), image.data.begin() + at, image.data.begin() + at + size);
    }
    out.push_back(0);
}

void putGifTrailer(GifBytes& out) {
    out.push_back(0x3b);
}

}  // namespace title1
