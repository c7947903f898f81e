// Writes pictures as an animated GIF89a that loops forever, through giflib. The first picture
// is written whole and its colours become the global colour table. Every later one stores only
// the rectangle where what a viewer sees changed, unchanged pixels inside it transparent, and
// carries a local colour table only when some colour it writes is missing from the global one
// (the written indices are moved to the global table's entries otherwise). Every frame leaves
// its pixels in place for the next (disposal "do not dispose").
#pragma once

#include <array>
#include <cstdint>

#include "record/encode/indexed_picture.h"
#include "record/encode/picture_scale.h"
#include "record/output/output_file.h"

struct GifFileType;

namespace title1 {

class GifEncoder {
  public:
    // Nothing is written before the first picture. Failures go to the file.
    GifEncoder(OutputFile& file, PictureScale scale);
    ~GifEncoder();
    GifEncoder(const GifEncoder&) = delete;
    GifEncoder& operator=(const GifEncoder&) = delete;

    // The picture shown for delay hundredths of a second (at least 1).
    void add(const IndexedPicture& picture, int delayCs);
    // Ends the file. At least one picture must have been added.
    void finish();

    int framesWritten() const { return framesWritten_; }

  private:
    struct Rectangle {
        int left = 0, top = 0, width = 0, height = 0;
    };
    void start(const IndexedPicture& first);
    void writeFrame(const IndexedPicture& picture, int delayCs);
    Rectangle changedRectangle(const IndexedPicture& picture) const;
    bool check(int gifResult);

    OutputFile& file_;
    PictureScale scale_;
    GifFileType* gif_ = nullptr;
    std::array<std::uint32_t, 256> globalColours_{};
    std::array<std::uint32_t, screenPixels> previous_{};  // what the viewer sees so far
    int framesWritten_ = 0;
};

}  // namespace title1
