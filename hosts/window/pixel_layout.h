// How an X visual lays out a pixel, and the conversion of the scaler's 0x00RRGGBB pixels into
// it. A TrueColor visual holds red, green and blue in bit fields of a 16- or 32-bit pixel (15/16-
// bit screens: 5-6-5 or 5-5-5; 24-bit: 8-8-8; 30-bit: 10-10-10), stored in the server's byte
// order. Each 8-bit level becomes the field's level nearest to it in proportion, by repeating its
// top bits (as the DAC's 6-bit levels are widened to 8), so that a field of 8 bits or more gives
// back the colour exactly and a narrower one keeps its top bits.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace title1 {

struct PixelLayout {
    int bitsPerPixel = 32;  // 16 or 32
    std::uint32_t redMask = 0xFF0000;
    std::uint32_t greenMask = 0x00FF00;
    std::uint32_t blueMask = 0x0000FF;
    bool mostSignificantFirst = false;  // the bytes of a pixel, as the server stores them

    // The scaler's own layout: its rows can be written into the image as they are.
    bool isRgb888() const;

    friend bool operator==(const PixelLayout&, const PixelLayout&) = default;
};

// The layout of a TrueColor visual, or nullopt when this conversion cannot make it (another
// pixel size, empty or overlapping fields, or a field wider than 16 bits).
std::optional<PixelLayout> trueColourLayout(int bitsPerPixel, std::uint32_t redMask,
                                            std::uint32_t greenMask, std::uint32_t blueMask,
                                            bool mostSignificantFirst);

// Converts a row of 0x00RRGGBB pixels into `layout`'s pixels, written from `out` onwards.
class PixelConverter {
  public:
    explicit PixelConverter(const PixelLayout& layout);
    void convert(std::span<const std::uint32_t> rgb, std::uint8_t* out) const;
    // One pixel, in the layout's value (before its byte order).
    std::uint32_t pixel(std::uint32_t rgb) const;

  private:
    // Per channel, each 8-bit level's bits in the pixel.
    using Levels = std::array<std::uint32_t, 256>;
    static Levels levelsOf(std::uint32_t mask);
    void convertNarrow16(std::span<const std::uint32_t> rgb, std::uint8_t* out) const;
    // Fields of 8 bits or fewer in a 16-bit pixel: each level's top bits, by shifts alone.
    struct Narrow {
        int rightShift = 0;  // of the 0x00RRGGBB pixel, the field's bits at the bottom
        std::uint32_t mask = 0;
        int leftShift = 0;  // into the field's place
    };
    std::optional<std::array<Narrow, 3>> narrow_;
    int bitsPerPixel_;
    bool swap_;
    Levels red_, green_, blue_;
};

}  // namespace title1
