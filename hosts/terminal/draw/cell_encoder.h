// Turns the scaled picture into the bytes that draw it with character cells, and only the cells
// that changed since the last frame. With half blocks a cell is an upper half block (U+2580)
// whose foreground is the upper pixel and background the lower one, and a cell whose two pixels
// agree is a space on that background, which leaves the foreground as it was; without them
// (a terminal that does not speak UTF-8) every cell is one pixel, a space on its colour, so that
// only ASCII is ever sent. The encoder remembers the cells on the screen, the cursor and the
// colours last selected, so it moves the cursor only over gaps and selects a colour only when it
// changes. An unchanged frame encodes to nothing.
//
// A redraw paints every cell of the terminal, the margins as black spaces: erasing would fill
// them with the terminal's default background wherever it lacks background-colour erase.
//
// Without colours each pixel is lit (the terminal's foreground) or not (its background), by
// ordered dithering: a cell is a space, an upper or lower half block or a full block, and no
// colour is ever selected; the margins are plain spaces.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hosts/terminal/draw/colours.h"
#include "hosts/terminal/draw/picture_layout.h"

namespace title1 {

class CellEncoder {
  public:
    // lastCellWritable: false for a terminal that scrolls when its bottom-right cell is written
    // (wrap cannot be turned off and the cursor does not wait at the margin); that cell is then
    // left alone.
    explicit CellEncoder(ColourDepth depth, bool lastCellWritable = true)
        : colours_(depth), lastCellWritable_(lastCellWritable) {}

    // Appends to `out` what turns the screen into `pixels` (layout.pixelWidth() x
    // layout.pixelHeight(), 0x00RRGGBB, row by row) at the layout's place. After a forget(),
    // or when the layout changes, first paints the whole screen: margins black, every cell.
    void encode(const PictureLayout& layout, std::span<const std::uint32_t> pixels,
                std::string& out);

    // The screen's content is no longer known (the terminal was resized, or given back and
    // taken again): the next frame redraws everything.
    void forget();

    // Appends to `out` what paints every cell of the screen black, and forgets the cells: the
    // ground a sixel picture is drawn on.
    void paintBlack(TerminalSize screen, std::string& out);

    // Appends what paints the cells [from, to) of `row` black, the cursor first put there: after
    // an image, which leaves the cursor where the terminal likes.
    void paintBlackAfterImage(TerminalSize screen, int row, int from, int to, std::string& out);

    ColourDepth depth() const { return colours_.depth(); }

  private:
    struct Cell {
        std::uint32_t upper = 0;
        std::uint32_t lower = 0;
        bool operator==(const Cell&) const = default;
    };
    void startPainting(std::string& out);
    void paintBlack(TerminalSize screen, int row, int from, int to, std::string& out);
    void paintMargins(const PictureLayout& layout, std::string& out);
    void moveTo(int row, int column, std::string& out);
    void draw(const Cell& cell, std::string& out);
    // Lit or not (1 or 0) in the terminal's own colours: half and full blocks, or with
    // asciiOnly a space in reverse video.
    void drawWithoutColours(const Cell& cell, bool asciiOnly, std::string& out);
    void drawRow(const PictureLayout& layout, const std::uint32_t* upper,
                 const std::uint32_t* lower, int row, bool redraw, std::string& out);

    ColourMatcher colours_;
    bool lastCellWritable_;
    std::optional<PictureLayout> layout_;  // what `cells_` describes; nothing after forget()
    std::vector<Cell> cells_;              // on the screen now
    std::vector<std::uint32_t> pixels_;    // the picture they were made of
    // The terminal's state as the bytes written so far left it.
    int cursorRow_ = -1;
    int cursorColumn_ = -1;
    std::optional<std::uint32_t> foreground_;
    std::optional<std::uint32_t> background_;
};

}  // namespace title1
