/*
 * Converts text between UTF-16 and UTF-8 strictly, one code point at a time. Malformed input in
 * either direction gives nullopt for the whole text, never a partial or patched result. Empty text
 * gives an empty string.
 */
#include "process/utf16.h"

#include <cstdint>

namespace title1 {
namespace {

constexpr char32_t highSurrogateFirst = 0xD800;
constexpr char32_t lowSurrogateFirst = 0xDC00;
constexpr char32_t surrogateLast = 0xDFFF;
constexpr char32_t lastCodePoint = 0x10FFFF;

// Expects a valid code point, which its caller has checked. U+00E9 takes the two-byte branch: 0xC0
// | 3 gives C3 and 0x80 | 0x29 gives A9.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The length of the sequence a lead byte starts, and the smallest code point that length may
// hold (anything less is overlong), or 0 for a byte that cannot lead.
struct Lead {
    int length;
    char32_t least;
    char32_t bits;
};

Lead leadOf(std::uint8_t byte) {
    if (byte < 0x80) return {1, 0, byte};
    if ((byte & 0xE0) == 0xC0) return {2, 0x80, static_cast<char32_t>(byte & 0x1F)};
    if ((byte & 0xF0) == 0xE0) return {3, 0x800, static_cast<char32_t>(byte & 0x0F)};
    if ((byte & 0xF8) == 0xF0) return {4, 0x10000, static_cast<char32_t>(byte & 0x07)};
    // Reached by continuation bytes (0x80 to 0xBF) and by 0xF8 and above.
    return {0, 0, 0};
}

}  // namespace

std::optional<std::string> utf8FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= highSurrogateFirst && c < lowSurrogateFirst) {
            // A high surrogate as the last unit has no partner.
            if (i + 1 == text.size()) return std::nullopt;
            const char32_t low = text[i + 1];
            if (low < lowSurrogateFirst || low > surrogateLast) return std::nullopt;
            // Each half carries ten bits. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200, which is
            // U+1F600.
            c = 0x10000 + ((c - highSurrogateFirst) << 10) + (low - lowSurrogateFirst);
            ++i;
        } else if (c >= lowSurrogateFirst && c <= surrogateLast) {
            return std::nullopt;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::optional<std::u16string> utf16FromUtf8(std::string_view text) {
    std::u16string out;
    // Enough for any input: sequences of one to three bytes give one unit, and four bytes give
    // two.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Lead lead = leadOf(static_cast<std::uint8_t>(text[i]));
        // Checking the whole sequence against the end here lets the loop below read without a
        // bounds test.
        if (lead.length == 0 || i + lead.length > text.size()) return std::nullopt;
        char32_t c = lead.bits;
        for (int k = 1; k < lead.length; ++k) {
            const auto byte = static_cast<std::uint8_t>(text[i + k]);
            if ((byte & 0xC0) != 0x80) return std::nullopt;
            c = (c << 6) | (byte & 0x3F);
        }
        // C0 80 decodes to 0, below the two-byte least of 0x80, and is refused as overlong. A lead
        // of F5 passes leadOf but decodes to at least 0x140000, so the upper limit refuses it.
        if (c < lead.least || c > lastCodePoint) return std::nullopt;
        // Surrogates encoded as three bytes are refused, or they would come out as lone or falsely
        // paired units.
        if (c >= highSurrogateFirst && c <= surrogateLast) return std::nullopt;
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            // The reverse of the pairing above: U+1F600 less 0x10000 is 0xF600, whose upper bits
            // 0x3D give D83D and lower ten bits 0x200 give DE00.
            out += static_cast<char16_t>(highSurrogateFirst + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(lowSurrogateFirst + ((c - 0x10000) & 0x3FF));
        }
        i += static_cast<std::size_t>(lead.length);
    }
    return out;
}

}  // namespace title1
