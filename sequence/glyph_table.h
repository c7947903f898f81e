// The four letter bitmaps of the title word, kept in their stored form: 64 text rows of 13
// comma-separated cells (0 or 1), 16 rows per glyph, read value by value through a reading
// position.
#pragma once

#include <cstddef>
#include <string_view>

namespace title1 {

extern const std::string_view glyphTable;  // glyphs 1 to 4: Т, У, Р, М

constexpr int glyphRows = 16;
constexpr int glyphCells = 13;

// A reading position in glyphTable.
class GlyphTableReader {
  public:
    explicit GlyphTableReader(std::string_view table = glyphTable) : table_(table) {}

    // Moves the reading position to the first row of glyph g (1 to 4).
    void restore(int glyph);
    // The next value, moving the position past it.
    int read();

  private:
    std::string_view table_;
    std::size_t position_ = 0;
};

}  // namespace title1
