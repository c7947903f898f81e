// Turns the 320x200 picture into sixel graphics, the exact pixels, each a block of the layout's
// scale. A sixel image is drawn in bands of six pixel rows; its background is left transparent,
// so that an image draws only the pixels it names and the rest of the earlier picture stays.
// After the first, each frame is one image over the same place that names only the pixels that
// changed, and skips the bands where none did with one byte each. An image holds as many colours
// as the terminal has colour registers; a frame with more is drawn as several images, each with
// its share of the colours. Colours are given in percent, the form sixel has.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hosts/terminal/draw/cell_encoder.h"
#include "hosts/terminal/draw/sixel_layout.h"

namespace title1 {

class SixelEncoder {
  public:
    explicit SixelEncoder(int colourRegisters = 256)
        : registers_(colourRegisters > 0 ? colourRegisters : 256) {}

    // Appends what turns the terminal's picture into `pixels` (320x200, 0x00RRGGBB). After a
    // forget(), or when the layout changes, first paints every cell black through `cells`, then
    // draws every pixel.
    void encode(const SixelLayout& layout, std::span<const std::uint32_t> pixels,
                CellEncoder& cells, std::string& out);

    // What the terminal shows is no longer known: the next frame draws everything.
    void forget();

  private:
    void encodeColours(const SixelLayout& layout, std::span<const std::uint32_t> pixels,
                       std::size_t firstColour, std::size_t lastColour, std::string& out);

    int registers_;
    std::optional<SixelLayout> layout_;
    std::vector<std::uint32_t> shown_;    // the pixels the terminal shows
    std::vector<bool> changed_;           // of the frame being encoded
    std::vector<bool> bandChanged_;       // the same, by band
    std::vector<std::uint32_t> colours_;  // the colours of the changed pixels, in order found
    std::vector<std::uint8_t> bits_;      // per colour of a band and source column: sixel bits
};

}  // namespace title1
