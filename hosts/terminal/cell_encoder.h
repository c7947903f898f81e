// Turns the scaled picture into the bytes that draw it on the terminal, and only the cells that
// changed since the last frame. A cell is an upper half block (U+2580) whose foreground is the
// upper pixel and background the lower one; a cell whose two pixels agree is a space on that
// background, which leaves the foreground as it was. The encoder remembers the cells on the
// screen, the cursor and the colours last selected, so it moves the cursor only over gaps and
// selects a colour only when it changes. An unchanged frame encodes to nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hosts/terminal/picture_layout.h"
#include "hosts/terminal/terminal_colours.h"

namespace title1 {

class CellEncoder {
  public:
    explicit CellEncoder(ColourDepth depth) : depth_(depth) {}

    // Appends to `out` what turns the screen into `pixels` (layout.pixelWidth() x
    // layout.pixelHeight(), 0x00RRGGBB, row by row) at the layout's place. After a forget(),
    // or when the layout changes, first clears the whole screen to black and draws every cell.
    void encode(const PictureLayout& layout, std::span<const std::uint32_t> pixels,
                std::string& out);

    // The screen's content is no longer known (the terminal was resized, or given back and
    // taken again): the next frame redraws everything.
    void forget();

  private:
    struct Cell {
        std::uint32_t upper = 0;
        std::uint32_t lower = 0;
        bool operator==(const Cell&) const = default;
    };
    // terminalColour, remembering the last answer: pictures come in runs of one colour, and the
    // nearest palette colour is a search.
    std::uint32_t colourOf(std::uint32_t rgb);
    void moveTo(int row, int column, std::string& out);
    void draw(const Cell& cell, std::string& out);

    ColourDepth depth_;
    std::optional<PictureLayout> layout_;  // what `cells_` describes; nothing after forget()
    std::vector<Cell> cells_;              // on the screen now
    std::vector<std::uint32_t> pixels_;    // the picture they were made of
    // The terminal's state as the bytes written so far left it.
    int cursorRow_ = -1;
    int cursorColumn_ = -1;
    std::optional<std::uint32_t> foreground_;
    std::optional<std::uint32_t> background_;
    std::uint32_t lastRgb_ = 0;
    std::uint32_t lastColour_ = terminalColour(depth_, 0);
};

}  // namespace title1
