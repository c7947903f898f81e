// Draws the application icon: the first letter of the title word, glyph 1 of the glyph table,
// in the colours it has on the screen (the default palette entries its columns take), on black.
// The 13 by 16 pixel art is scaled by a whole factor with nearest neighbour, so it stays crisp,
// and padded to a square. Writes an 8-bit RGB PNG, first under a temporary name, so a failed run
// never leaves a half-written icon under the requested name.
//
// Usage: icongen SIZE OUTPUT.png   (SIZE 16 to 1024 pixels)
#include <png.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/numbers.h"
#include "platform/palette.h"
#include "sequence/glyph_table.h"

namespace {

using title1::glyphCells;
using title1::glyphRows;

constexpr int firstLetterLeftColumn = 90;  // titleOrigin x: where the word's first letter stands
constexpr int minSize = glyphRows;
constexpr int maxSize = 1024;

struct Image {
    int size = 0;
    std::vector<png_byte> rgb;  // size * size pixels, 3 bytes each, black where nothing is drawn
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
    Image image{size, std::vector<png_byte>(static_cast<std::size_t>(size) * size * 3, 0)};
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

// libpng reports errors by longjmp; nothing with a destructor lives between the setjmp and the
// calls that may jump.
bool writeRows(std::FILE* file, int size, png_bytepp rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool writePng(const std::string& path, Image& image) {
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.size));
    for (int y = 0; y < image.size; ++y) {
        rows[y] = image.rgb.data() + static_cast<std::size_t>(y) * image.size * 3;
    }
    const std::string partial = path + ".partial";
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = writeRows(file, image.size, rows.data());
    if (std::fclose(file) != 0 || !written) {
        std::remove(partial.c_str());
        return false;
    }
    std::error_code error;
    std::filesystem::rename(partial, path, error);
    return !error;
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
    Image image = drawFirstLetter(size);
    if (!writePng(argv[2], image)) {
        std::cerr << "icongen: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
