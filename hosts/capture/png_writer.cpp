/*
 * Turns one frame into a PNG through libpng. The pixels are laid out in memory first, as palette
 * indexes or RGB bytes, and a table of row pointers into them goes to a helper that makes the
 * libpng calls. The helper reports failure as false, which becomes an exception only once control
 * is back in code that may hold objects with destructors.
 */
#include "hosts/capture/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace title1 {
namespace {

// Closes the file when an exception or a failed write leaves the scope; the result of fclose is
// lost here, so the successful path closes by hand.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// libpng reports errors by longjmp; this function holds no object with a destructor between
// the setjmp and the calls that may jump.
bool writeRows(std::FILE* file, bool indexed, png_colorp palette, png_bytepp rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    // A later libpng error returns here with a nonzero value. Neither pointer changes after this
    // point, so both still hold defined values for the cleanup.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, screenWidth, screenHeight, 8,
                 indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (indexed) png_set_PLTE(png, info, palette, 256);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

void writePng(const std::string& path, const Frame& frame) {
    const bool indexed = !frame.paletteChangedDuringScan;
    std::vector<png_color> palette(256);
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t rgb = toRgb888(frame.palette[i]);
        palette[i] = {static_cast<png_byte>(rgb >> 16), static_cast<png_byte>(rgb >> 8),
                      static_cast<png_byte>(rgb)};
    }
    std::vector<png_byte> pixels;
    if (indexed) {
        pixels.assign(frame.attributes.begin(), frame.attributes.end());
    } else {
        pixels.reserve(frame.rgb.size() * 3);
        for (std::uint32_t rgb : frame.rgb) {
            pixels.push_back(static_cast<png_byte>(rgb >> 16));
            pixels.push_back(static_cast<png_byte>(rgb >> 8));
            pixels.push_back(static_cast<png_byte>(rgb));
        }
    }
    // Bytes per row: 320 when indexed, 960 for RGB, so RGB row 2 starts at byte 1920.
    const std::size_t stride = indexed ? screenWidth : screenWidth * 3;
    std::vector<png_bytep> rows(screenHeight);
    for (int y = 0; y < screenHeight; ++y) rows[y] = pixels.data() + y * stride;

    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    // Buffered bytes may reach the disk only in fclose, so its result counts as part of the write.
    // release() gives up ownership first, which prevents a second close; when writeRows fails,
    // fclose is skipped here and the unique_ptr closes the file.
    if (!writeRows(file.get(), indexed, palette.data(), rows.data()) ||
        std::fclose(file.release()) != 0) {
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace title1
