// The names Windows gives to a device in every folder (CON, PRN, AUX, NUL, COM1-9, LPT1-9), in
// any case, with any extension and trailing spaces: "out\nul.png" is NUL. Pure and built
// everywhere, so that the table is tested on every platform.
#pragma once

#include <string_view>

namespace title1 {

bool isWindowsDeviceName(std::string_view path);

}  // namespace title1
