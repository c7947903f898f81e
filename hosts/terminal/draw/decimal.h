// Numbers in escape sequences: decimal digits appended to the bytes being built, without the
// allocation std::to_string makes, as every colour of every cell writes some.
#pragma once

#include <string>

namespace title1 {

inline void appendDecimal(std::string& out, unsigned value) {
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) out += digits[--count];
}

}  // namespace title1
