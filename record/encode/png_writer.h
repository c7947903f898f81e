// A frame as a PNG, each screen pixel a block of the scale. When the whole frame was scanned
// with one palette the PNG is indexed: its pixels are the attributes and its palette the DAC's,
// widened to 8 bits, so the picture is the screen as it held it. Otherwise it is RGB, row by
// row as the beam saw it.
#pragma once

#include <string>

#include "platform/frame.h"
#include "record/encode/picture_scale.h"
#include "record/output/output_file.h"

namespace title1 {

// Writes the PNG into the file; a failure is kept in the file and reported by its commit().
void writePng(OutputFile& file, const Frame& frame, PictureScale scale = {});

// Writes and commits path. Throws std::runtime_error naming the file on failure.
void writePng(const std::string& path, const Frame& frame, PictureScale scale = {});

}  // namespace title1
