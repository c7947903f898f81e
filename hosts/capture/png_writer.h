// A frame as a 320x200 PNG. When the whole frame was scanned with one palette the PNG is
// indexed: its pixels are the attributes and its palette the DAC's, widened to 8 bits, so the
// picture is the screen as it held it. Otherwise it is RGB, row by row as the beam saw it.
#pragma once

#include <string>

#include "platform/frame.h"

namespace title1 {

// Throws std::runtime_error naming the file on failure.
void writePng(const std::string& path, const Frame& frame);

}  // namespace title1
