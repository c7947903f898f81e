// Draws the application icon: the first letter of the title word, glyph 1 of the glyph table,
// in the colours it has on the screen (the default palette entries its columns take), on black.
// The 13 by 16 pixel art is scaled by a whole factor with nearest neighbour, so it stays crisp,
// and padded to a square. Writes an 8-bit RGB PNG with the recorders' PNG writer, under a
// temporary name until it is complete, so a failed run never leaves a half-written icon.
//
// Usage: icongen SIZE OUTPUT.png   (SIZE 16 to 1024 pixels)
#include <charconv>
#include <cstdint>
#include <exception>
#include <iostream>
#include <string_view>
#include <vector>

#include "platform/numbers.h"
#include "platform/palette.h"
#include "record/encode/png_writer.h"
#include "record/output/output_file.h"
#include "sequence/glyph_table.h"

namespace {

using title1::glyphCells;
using title1::glyphRows;

constexpr int firstLetterLeftColumn = 90;  // titleOrigin x: where the word's first letter stands
constexpr int minSize = glyphRows;
constexpr int maxSize = 1024;

struct Image {
    int size = 0;
    std::vector<std::uint8_t>
        rgb;  // size * size pixels, 3 bytes each, black where nothing is drawn
};

// A set cell in screen column x takes attribute x / 2 - 8, halves to even: the band of the
// default palette's hues that the word shows.
title1::Rgb666 cellColour(int cell) {
    const auto attribute =
        title1::roundHalfEven(static_cast<title1::Extended>(firstLetterLeftColumn + cell) / 2 - 8);
    return title1::defaultPalette()[static_cast<std::size_t>(attribute)];
}

Image drawFirstLetter(int size) {
    const int scale = size / glyphRows;
    const int left = (size - glyphCells * scale) / 2;
    const int top = (size - glyphRows * scale) / 2;
    Image image{size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 3, 0)};
    title1::GlyphTableReader reader;
    reader.restore(1);
    for (int row = 0; row < glyphRows; ++row) {
        for (int cell = 0; cell < glyphCells; ++cell) {
            if (reader.read() != 1) continue;
            const title1::Rgb666 colour = cellColour(cell);
            for (int dy = 0; dy < scale; ++dy) {
                for (int dx = 0; dx < scale; ++dx) {
                    const std::size_t at =
                        (static_cast<std::size_t>(top + row * scale + dy) * size + left +
                         cell * scale + dx) *
                        3;
                    image.rgb[at] = title1::widen6to8(colour.red);
                    image.rgb[at + 1] = title1::widen6to8(colour.green);
                    image.rgb[at + 2] = title1::widen6to8(colour.blue);
                }
            }
        }
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    int size = 0;
    const std::string_view sizeText = argc == 3 ? argv[1] : "";
    const auto [end, error] =
        std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
    if (argc != 3 || error != std::errc{} || end != sizeText.data() + sizeText.size() ||
        size < minSize || size > maxSize) {
        std::cerr << "usage: icongen SIZE OUTPUT.png   (SIZE " << minSize << " to " << maxSize
                  << " pixels)\n";
        return 2;
    }
    const Image image = drawFirstLetter(size);
    try {
        title1::OutputFile file(argv[2]);
        title1::writeRgbPng(file, image.size, image.size, image.rgb);
        file.commit();
    } catch (const std::exception& error) {
        std::cerr << "icongen: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
