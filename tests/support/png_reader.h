// Test support: a PNG file read back with libpng, rows as stored (an index or three bytes per
// pixel) with its header fields and palette.
#pragma once

#include <png.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace title1::recording_test {

struct Image {
    bool ok = false;
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = -1;
    std::vector<std::array<int, 3>> palette;
    std::vector<std::vector<png_byte>> rows;  // as stored: an index or three bytes per pixel

    int index(int x, int y) const { return rows[y][x]; }
    std::array<int, 3> rgb(int x, int y) const {
        const png_byte* p = &rows[y][3 * x];
        return {p[0], p[1], p[2]};
    }
    // The colour shown, of either kind, as 0x00RRGGBB.
    std::uint32_t shown(int x, int y) const {
        const std::array<int, 3> c =
            colorType == PNG_COLOR_TYPE_PALETTE ? palette[index(x, y)] : rgb(x, y);
        return std::uint32_t(c[0]) << 16 | std::uint32_t(c[1]) << 8 | std::uint32_t(c[2]);
    }
};

// No object with a destructor is created between the setjmp and the libpng calls.
inline bool readRows(std::FILE* file, Image& image) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    image.width = png_get_image_width(png, info);
    image.height = png_get_image_height(png, info);
    image.bitDepth = png_get_bit_depth(png, info);
    image.colorType = png_get_color_type(png, info);
    png_colorp palette = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &palette, &entries) != 0) {
        for (int i = 0; i < entries; ++i) {
            image.palette.push_back({palette[i].red, palette[i].green, palette[i].blue});
        }
    }
    image.rows.assign(image.height, std::vector<png_byte>(png_get_rowbytes(png, info)));
    std::vector<png_bytep> pointers;
    for (auto& row : image.rows) pointers.push_back(row.data());
    png_read_image(png, pointers.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

inline Image readPng(const std::filesystem::path& path) {
    Image image;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        ADD_FAILURE() << "cannot open " << path;
        return image;
    }
    image.ok = readRows(file, image);
    std::fclose(file);
    EXPECT_TRUE(image.ok) << "not a PNG: " << path;
    return image;
}

}  // namespace title1::recording_test
