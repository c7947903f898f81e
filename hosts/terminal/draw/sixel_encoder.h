// Turns the 320x200 picture into sixel graphics, the exact pixels at the layout's 4:3. Each
// image is whole rows of character cells across the layout's whole area, every pixel of it named
// (the picture's and the black round it): some terminals draw an image over what is there,
// others replace every cell it touches and show the cell's background through what it leaves
// transparent, and such an image looks the same in both. After the first, each frame sends only
// the rows of cells over screen rows that changed, one image per run of such rows, made a whole
// number of six-row bands high with the rows below it where it is not (at the area's bottom,
// what the last band reaches below is left transparent, and the margin there painted black
// again after). An image holds as many colours as the terminal has colour
// registers: a run of rows with more is split into runs that fit, and a single row of cells with
// more still is drawn as several images, each with its share of the colours (right only where
// images are drawn over each other). Colours are given in percent, the form sixel has.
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
    // draws the whole area.
    void encode(const SixelLayout& layout, std::span<const std::uint32_t> pixels,
                CellEncoder& cells, std::string& out);

    // What the terminal shows is no longer known: the next frame draws everything.
    void forget();

  private:
    // The sorted colours of the area's cell rows [first, end).
    void coloursOfRows(std::span<const std::uint32_t> pixels, int first, int end,
                       std::vector<std::uint32_t>& colours) const;
    void encodeImage(std::span<const std::uint32_t> pixels, int firstRow, int endRow,
                     std::span<const std::uint32_t> colours, std::string& out);
    // The screen row an area pixel row shows, or -1 for the black round the picture; the same
    // for an area pixel column.
    int sourceRowOf(int areaY) const;
    int sourceColumnOf(int areaX) const;

    int registers_;
    std::optional<SixelLayout> layout_;
    std::vector<std::uint32_t> shown_;       // the pixels the terminal shows
    std::vector<int> columnSource_;          // sourceColumnOf for each area column
    std::vector<std::uint16_t> rowColours_;  // colour numbers of one screen row's pixels
    std::vector<std::uint8_t> bits_;         // per colour and area column: one band's sixel bits
};

}  // namespace title1
