/*
 * Decodes bytes through the header's table and writes each code point as one to three bytes of
 * UTF-8.
 */
#include "platform/cp866.h"

namespace title1 {

std::string cp866ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        // The table holds 0 for control bytes, so they bypass it.
        const char32_t c = byte < 0x20 ? char32_t{byte} : cp866ToUnicode[byte];
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Byte 0x80 is U+0410, giving D0 90.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace title1
