// The cells of a private colormap on an 8-bit (PseudoColor) X screen, where a pixel is the number
// of a cell that holds its colour, as on the VGA. Each colour of a frame gets a cell of its own:
// a colour already held keeps its cell, so rows that did not change stay right on screen without
// being sent again; a new colour takes a cell whose colour the frame no longer uses. A frame of
// more than 256 colours (the palette changed while it was scanned) shows the rest in the nearest
// colour held.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace title1 {

class ColourCells {
  public:
    static constexpr int cellCount = 256;
    struct Store {
        std::uint8_t cell = 0;
        std::uint32_t rgb = 0;  // 0x00RRGGBB
        friend bool operator==(const Store&, const Store&) = default;
    };

    // Gives every colour of `rgb` a cell and writes each pixel's cell into `cells` (as long as
    // `rgb`). Returns the cells whose colour is to change, each once.
    std::vector<Store> assign(std::span<const std::uint32_t> rgb, std::span<std::uint8_t> cells);

  private:
    std::uint8_t nearestUsed(std::uint32_t rgb, const std::array<bool, cellCount>& used) const;

    std::array<std::uint32_t, cellCount> colours_{};
    std::array<bool, cellCount> held_{};             // the cell holds a colour given out
    std::unordered_map<std::uint32_t, int> cellOf_;  // colour -> cell, for the cells held
};

}  // namespace title1
