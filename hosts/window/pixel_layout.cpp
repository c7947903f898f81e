/*
 * Turns rows of 0x00RRGGBB pixels into a 16- or 32-bit layout described by three bit masks.
 * trueColourLayout refuses masks that the conversion cannot handle, and PixelConverter relies on
 * that without checking again. The constructor builds a table per channel and, where it can,
 * shifts for narrow 16-bit fields; convert takes the shifts when they are there and the tables
 * otherwise. Both ways give the same pixels.
 */
#include "hosts/window/pixel_layout.h"

#include <bit>
#include <cstring>

namespace title1 {

bool PixelLayout::isRgb888() const {
    return bitsPerPixel == 32 && redMask == 0xFF0000 && greenMask == 0x00FF00 &&
           blueMask == 0x0000FF && !mostSignificantFirst;
}

std::optional<PixelLayout> trueColourLayout(int bitsPerPixel, std::uint32_t redMask,
                                            std::uint32_t greenMask, std::uint32_t blueMask,
                                            bool mostSignificantFirst) {
    if (bitsPerPixel != 16 && bitsPerPixel != 32) return std::nullopt;
    // 64 bits wide, as 1 << 32 does not fit in 32 bits.
    const std::uint64_t limit = std::uint64_t{1} << bitsPerPixel;
    for (std::uint32_t mask : {redMask, greenMask, blueMask}) {
        // One run of set bits, within the pixel, at most 16 of them.
        if (mask == 0 || mask >= limit || std::popcount(mask) > 16) return std::nullopt;
        // Moved down to bit 0, an unbroken run plus one shares no bit with itself: 0x1F & 0x20 is
        // 0, while a mask with a gap, 0x5 & 0x6, leaves 4.
        const std::uint32_t low = mask >> std::countr_zero(mask);
        if ((low & (low + 1)) != 0) return std::nullopt;
    }
    if ((redMask & greenMask) != 0 || (redMask & blueMask) != 0 || (greenMask & blueMask) != 0)
        return std::nullopt;
    return PixelLayout{bitsPerPixel, redMask, greenMask, blueMask, mostSignificantFirst};
}

PixelConverter::Levels PixelConverter::levelsOf(std::uint32_t mask) {
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    Levels levels{};
    for (std::uint32_t level = 0; level < 256; ++level) {
        // Narrower: the top bits. Wider: the top bits repeated below (0xFF -> all ones).
        const std::uint32_t value =
            bits <= 8 ? level >> (8 - bits) : (level << (bits - 8)) | (level >> (16 - bits));
        // For the mask 0xF800, level 0xFF becomes 31, then 31 << 11 = 0xF800.
        levels[level] = value << shift;
    }
    return levels;
}

PixelConverter::PixelConverter(const PixelLayout& layout)
    : bitsPerPixel_(layout.bitsPerPixel),
      swap_(layout.mostSignificantFirst),
      red_(levelsOf(layout.redMask)),
      green_(levelsOf(layout.greenMask)),
      blue_(levelsOf(layout.blueMask)) {
    // The shift path does not swap bytes, so a layout that needs it stays with the tables. So does
    // one with a field over 8 bits, as narrow_ is set only after all three have passed.
    if (layout.bitsPerPixel != 16 || layout.mostSignificantFirst) return;
    std::array<Narrow, 3> fields;
    const std::array<std::uint32_t, 3> masks{layout.redMask, layout.greenMask, layout.blueMask};
    for (std::size_t i = 0; i < 3; ++i) {
        const int bits = std::popcount(masks[i]);
        if (bits > 8) return;
        // The lowest source bit that the field keeps: in 5-6-5, red starts at 16 + 3 = 19, green
        // at 8 + 2 = 10 and blue at 0 + 3 = 3.
        const int sourceLowBit = 16 - 8 * static_cast<int>(i) + 8 - bits;
        fields[i] = {sourceLowBit, (std::uint32_t{1} << bits) - 1, std::countr_zero(masks[i])};
    }
    narrow_ = fields;
}

void PixelConverter::convertNarrow16(std::span<const std::uint32_t> rgb, std::uint8_t* out) const {
    const auto [red, green, blue] = *narrow_;
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        const std::uint32_t c = rgb[i];
        // In 5-6-5, 0xFF8040 gives 31 << 11, 32 << 5 and 8, together 0xFC08.
        const auto value =
            static_cast<std::uint16_t>((((c >> red.rightShift) & red.mask) << red.leftShift) |
                                       (((c >> green.rightShift) & green.mask) << green.leftShift) |
                                       (((c >> blue.rightShift) & blue.mask) << blue.leftShift));
        std::memcpy(out + 2 * i, &value, sizeof value);
    }
}

std::uint32_t PixelConverter::pixel(std::uint32_t rgb) const {
    return red_[(rgb >> 16) & 0xFF] | green_[(rgb >> 8) & 0xFF] | blue_[rgb & 0xFF];
}

void PixelConverter::convert(std::span<const std::uint32_t> rgb, std::uint8_t* out) const {
    if (narrow_) {
        convertNarrow16(rgb, out);
        return;
    }
    if (bitsPerPixel_ == 16) {
        for (std::uint32_t colour : rgb) {
            std::uint16_t value = static_cast<std::uint16_t>(pixel(colour));
            if (swap_) value = static_cast<std::uint16_t>((value >> 8) | (value << 8));
            // Copied as bytes, since `out` need not be aligned for a 16-bit store.
            std::memcpy(out, &value, sizeof value);
            out += sizeof value;
        }
        return;
    }
    for (std::uint32_t colour : rgb) {
        std::uint32_t value = pixel(colour);
        if (swap_) value = __builtin_bswap32(value);
        std::memcpy(out, &value, sizeof value);
        out += sizeof value;
    }
}

}  // namespace title1
