// Writes pictures as an animated GIF89a that loops forever, as small as it can make it while
// every frame stays exact. Colours go into one global colour table as they first appear,
// which is written as small a power of two as holds them; a frame carries a local table only
// when the global one, full at 256, lacks a colour it writes. The first picture is written
// whole; every later one only as the rectangle where what a viewer sees changed, in the way of
// writing its unchanged pixels (gif_frame_pixels.h) that compresses smallest, with the
// smallest LZW code size its indices allow. Every frame leaves its pixels in place for the next
// (disposal "do not dispose"). The frames are kept compressed in memory and the file is
// written by finish(), once the global table is known.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "record/encode/gif_blocks.h"
#include "record/encode/gif_frame_pixels.h"
#include "record/encode/gif_lzw.h"
#include "record/encode/indexed_picture.h"
#include "record/encode/picture_scale.h"
#include "record/output/output_file.h"

namespace title1 {

class GifEncoder {
  public:
    // Nothing is written before finish(). Failures go to the file.
    GifEncoder(OutputFile& file, PictureScale scale);

    // The picture shown for delay hundredths of a second (at least 1).
    void add(const IndexedPicture& picture, int delayCs);
    // Writes the file. At least one picture must have been added.
    void finish();

    int framesWritten() const { return static_cast<int>(images_.size()); }

  private:
    struct Rectangle {
        int left = 0, top = 0, width = 0, height = 0;
    };
    // The colour table a frame uses and how the picture's indices map into it.
    struct TableChoice {
        bool global = true;
        std::array<int, 256> entry{};  // per picture index; -1: no entry has its colour
        int highestWritten = 0;        // the highest entry a changed pixel writes
        int highestAll = 0;            // the highest entry of any pixel in the rectangle
        bool opaque = false;           // every pixel's colour has an entry
        int transparent = -1;          // an entry no changed pixel writes, if any
    };

    Rectangle changedRectangle(const IndexedPicture& picture) const;
    // Also fills changed_ for the rectangle.
    TableChoice chooseTable(const IndexedPicture& picture, const Rectangle& r, bool first);
    void addFrame(const IndexedPicture& picture, int delayCs);
    // The colour's index in the global table, added when new (there must be room).
    int globalIndex(std::uint32_t colour);
    // best_ at the output scale, into scaled_.
    void scaleBest(const Rectangle& r);

    OutputFile& file_;
    PictureScale scale_;
    std::vector<std::uint32_t> globalColours_;
    std::unordered_map<std::uint32_t, std::uint8_t> globalIndexOf_;
    int globalEntriesUsed_ = 0;  // the highest global index a frame refers to, plus one
    std::array<std::uint32_t, screenPixels> previous_{};  // what the viewer sees so far
    std::vector<GifImage> images_;
    LzwCompressor lzw_;
    // Scratch for a frame: its rectangle's table entries and changes at screen resolution, a
    // way of writing it, the smallest so far, that one scaled, and a compressed way.
    std::vector<std::int16_t> entries_;
    std::vector<std::uint8_t> changed_;
    std::vector<std::uint8_t> candidate_, best_, scaled_;
    GifBytes compressed_;
};

}  // namespace title1
