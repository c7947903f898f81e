// A frame as a PNG, each screen pixel a block of the scale. As scanned: when the whole frame
// was scanned with one palette the PNG is indexed (its pixels are the attributes and its
// palette the DAC's, widened to 8 bits), the screen as it held it; otherwise it is 8-bit RGB,
// row by row as the beam saw it. Or always 8-bit RGB, for a sequence of files of one kind. And
// any picture of 8-bit RGB pixels, such as the icon.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/frame.h"
#include "record/encode/picture_scale.h"
#include "record/output/output_file.h"

namespace title1 {

enum class PngKind { asScanned, rgb };

// Writes the PNG into the file; a failure is kept in the file and reported by its commit().
void writePng(OutputFile& file, const Frame& frame, PictureScale scale = {},
              PngKind kind = PngKind::asScanned);

// Writes and commits path. Throws std::runtime_error naming the file on failure.
void writePng(const std::string& path, const Frame& frame, PictureScale scale = {},
              PngKind kind = PngKind::asScanned);

// Writes width x height pixels, 3 bytes each, row by row, as an 8-bit RGB PNG into the file; a
// failure (or pixels that do not fill the size) is kept in the file, as above.
void writeRgbPng(OutputFile& file, int width, int height, std::span<const std::uint8_t> rgb);

}  // namespace title1
