// Code page 866, the Cyrillic DOS code page: one byte per character. Texts are written in the
// source as UTF-8 and converted at compile time; a character the code page lacks stops the build.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace title1 {

// Unicode code point of every byte 0x20-0xFF; 0 for the control bytes below 0x20.
constexpr std::array<char32_t, 256> cp866ToUnicode = [] {
    std::array<char32_t, 256> table{};
    for (char32_t b = 0x20; b < 0x7F; ++b) table[b] = b;
    table[0x7F] = U'⌂';
    for (char32_t i = 0; i < 32; ++i) table[0x80 + i] = U'А' + i;  // А-Я
    for (char32_t i = 0; i < 16; ++i) table[0xA0 + i] = U'а' + i;  // а-п
    for (char32_t i = 0; i < 16; ++i) table[0xE0 + i] = U'р' + i;  // р-я
    constexpr char32_t graphics[] = U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀";
    for (std::size_t i = 0; i < 48; ++i) table[0xB0 + i] = graphics[i];
    constexpr char32_t tail[] = U"ЁёЄєЇїЎў°∙·√№¤■\u00A0";
    for (std::size_t i = 0; i < 16; ++i) table[0xF0 + i] = tail[i];
    return table;
}();

// The byte of a code point, or -1 if code page 866 has no such character.
constexpr int unicodeToCp866(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return static_cast<int>(c);
    for (int b = 0x7F; b < 256; ++b) {
        if (cp866ToUnicode[b] == c) return b;
    }
    return -1;
}

// A text converted to code page 866 at compile time; N bounds its length.
template <std::size_t N>
struct Cp866Literal {
    std::array<char, N> bytes{};
    std::size_t size = 0;
    constexpr std::string_view view() const { return {bytes.data(), size}; }
};

namespace detail {
// Signals, by not being a constant expression, a text that cannot be converted.
inline void notInCodePage866() {}
}  // namespace detail

// Converts a UTF-8 literal; fails to compile on a character outside code page 866 or on a
// malformed UTF-8 sequence.
template <std::size_t N>
consteval Cp866Literal<N> cp866(const char (&utf8)[N]) {
    Cp866Literal<N> out;
    std::size_t i = 0;
    while (i + 1 < N) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        char32_t c = 0;
        std::size_t length = 1;
        if (lead < 0x80) {
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            c = lead & 0x1F, length = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            c = lead & 0x0F, length = 3;
        } else {
            detail::notInCodePage866();
        }
        if (i + length >= N) detail::notInCodePage866();
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) detail::notInCodePage866();
            c = (c << 6) | (next & 0x3F);
        }
        const int byte = unicodeToCp866(c);
        if (byte < 0) detail::notInCodePage866();
        out.bytes[out.size++] = static_cast<char>(byte);
        i += length;
    }
    return out;
}

// For traces and messages: code page 866 bytes as UTF-8 (control bytes kept as they are).
std::string cp866ToUtf8(std::string_view text);

}  // namespace title1
