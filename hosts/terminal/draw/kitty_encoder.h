// Turns the 320x200 picture into images of the kitty graphics protocol, the exact pixels at the
// layout's 4:3 (the same layout as sixel's: an area of whole cells, the picture centred in it,
// black round it). The first frame is one image of the whole area; after it, each run of rows of
// cells over changed pixels is one image of those rows, as wide as the changed cells, placed
// over the picture. Images are 24-bit RGB, zlib-compressed and sent in base64 chunks of 4096
// bytes, with no answers asked for (q=2) and the cursor left where it was (C=1). An image no
// longer seen anywhere, every cell of it covered by later ones, is deleted with its data, so
// that the terminal keeps a picture's worth of images at most.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hosts/terminal/draw/cell_encoder.h"
#include "hosts/terminal/draw/sixel_layout.h"

namespace title1 {

class KittyEncoder {
  public:
    // Appends what turns the terminal's picture into `pixels` (320x200, 0x00RRGGBB). After a
    // forget(), or when the layout changes, first deletes every image and paints every cell
    // black through `cells`, then draws the whole area.
    void encode(const SixelLayout& layout, std::span<const std::uint32_t> pixels,
                CellEncoder& cells, std::string& out);

    // What the terminal shows is no longer known: the next frame draws everything.
    void forget();

    // Appends what deletes every image, for the picture's end.
    static void deleteAll(std::string& out);

  private:
    // The area's cells [firstRow, endRow) x [firstColumn, endColumn) as one image.
    void encodeImage(std::span<const std::uint32_t> pixels, int firstRow, int endRow,
                     int firstColumn, int endColumn, std::string& out);

    std::optional<SixelLayout> layout_;
    std::vector<std::uint32_t> shown_;  // the pixels the terminal shows
    std::uint32_t nextId_ = 1;
    std::vector<std::uint32_t> owners_;        // per cell of the area: the image shown there
    std::map<std::uint32_t, int> cellsShown_;  // per image: the cells it is seen in
    std::vector<std::uint8_t> rgb_;
    std::vector<std::uint8_t> packed_;
};

}  // namespace title1
