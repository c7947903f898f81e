#include "record/encode/png_writer.h"

#include <png.h>

#include <algorithm>
#include <vector>

namespace title1 {
namespace {

void writeBytes(png_structp png, png_bytep data, png_size_t size) {
    static_cast<OutputFile*>(png_get_io_ptr(png))->write(data, size);
}

void flushNothing(png_structp) {}

// One picture row as stored: the attributes, or three bytes per pixel.
void pictureRow(const Frame& frame, bool indexed, int y, int across, png_byte* out) {
    const std::size_t begin = static_cast<std::size_t>(y) * screenWidth;
    if (indexed) {
        widenRow(std::span(frame.attributes).subspan(begin, screenWidth), across, out);
        return;
    }
    for (int x = 0; x < screenWidth; ++x) {
        const std::uint32_t rgb = frame.rgb[begin + x];
        for (int i = 0; i < across; ++i) {
            *out++ = static_cast<png_byte>(rgb >> 16);
            *out++ = static_cast<png_byte>(rgb >> 8);
            *out++ = static_cast<png_byte>(rgb);
        }
    }
}

// How the image is stored: its size, indexed (with a palette of 256) or 8-bit RGB, and each
// source row written `repeat` times.
struct PngLayout {
    int width = 0;
    int height = 0;
    bool indexed = false;
    png_colorp palette = nullptr;
    int sourceRows = 0;
    int repeat = 1;
};

// libpng reports errors by longjmp; this function holds no object with a destructor between
// the setjmp and the calls that may jump. fillRow(y, row) stores source row y into row.
template <typename FillRow>
bool writeImage(OutputFile& file, const PngLayout& layout, png_bytep row, const FillRow& fillRow) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &file, writeBytes, flushNothing);
    png_set_IHDR(png, info, layout.width, layout.height, 8,
                 layout.indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (layout.indexed) png_set_PLTE(png, info, layout.palette, 256);
    // Rows unfiltered: the screen's flat areas and repeated rows deflate best as they are
    // (smaller and faster than libpng's per-row choice for RGB, which it makes by default).
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    for (int y = 0; y < layout.sourceRows; ++y) {
        fillRow(y, row);
        for (int i = 0; i < layout.repeat; ++i) png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

void writePng(OutputFile& file, const Frame& frame, PictureScale scale, PngKind kind) {
    const bool indexed = kind == PngKind::asScanned && !frame.paletteChangedDuringScan;
    std::vector<png_color> palette(256);
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t rgb = toRgb888(frame.palette[i]);
        palette[i] = {static_cast<png_byte>(rgb >> 16), static_cast<png_byte>(rgb >> 8),
                      static_cast<png_byte>(rgb)};
    }
    std::vector<png_byte> row(static_cast<std::size_t>(scale.width()) * (indexed ? 1 : 3));
    const PngLayout layout{scale.width(),  scale.height(), indexed,
                           palette.data(), screenHeight,   scale.down};
    const auto fillRow = [&](int y, png_bytep out) {
        pictureRow(frame, indexed, y, scale.across, out);
    };
    if (!writeImage(file, layout, row.data(), fillRow)) file.fail("the PNG encoder failed");
}

void writeRgbPng(OutputFile& file, int width, int height, std::span<const std::uint8_t> rgb) {
    const auto stride = static_cast<std::size_t>(width) * 3;
    if (width <= 0 || height <= 0 || rgb.size() != stride * static_cast<std::size_t>(height)) {
        file.fail("the picture's pixels do not match its size");
        return;
    }
    std::vector<png_byte> row(stride);
    const PngLayout layout{width, height, false, nullptr, height, 1};
    const auto fillRow = [&](int y, png_bytep out) {
        const auto source = rgb.subspan(static_cast<std::size_t>(y) * stride, stride);
        std::copy(source.begin(), source.end(), out);
    };
    if (!writeImage(file, layout, row.data(), fillRow)) file.fail("the PNG encoder failed");
}

void writePng(const std::string& path, const Frame& frame, PictureScale scale, PngKind kind) {
    OutputFile file(path);
    writePng(file, frame, scale, kind);
    file.commit();
}

}  // namespace title1
