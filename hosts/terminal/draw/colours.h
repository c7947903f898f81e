// The colours a terminal is asked for, at one of six levels: 24-bit (each pixel's own RGB),
// the 256-colour palette's 6x6x6 cube (16-231) and grey ramp (232-255), the 88-colour palette's
// 4x4x4 cube (16-79) and 8 greys (80-87), the 16 or 8 basic colours, or none: the terminal's
// own foreground on its background, each pixel lit or not by ordered dithering of its luma. The
// basic colours are left out at 256 and 88, as terminals set them to taste; at 16 and 8 they are
// all there is, and are taken to be the usual VGA text colours. A palette colour is chosen for
// each pixel by hueKeepingDistance, so that dim colours keep their hue.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace title1 {

enum class ColourDepth { trueColour, palette256, palette88, basic16, basic8, monochrome };

// "24bit", "256", "88", "16", "8" and "mono", as TITLE1_COLOURS and --stats name them.
std::string_view colourDepthName(ColourDepth depth);
std::optional<ColourDepth> colourDepthNamed(std::string_view name);

// The RGB value palette index 0-255 stands for: the VGA colours (0-15), then the usual cube and
// grey ramp.
std::uint32_t paletteIndexRgb(std::uint8_t index);

// The same for the 88-colour palette.
std::uint32_t palette88IndexRgb(std::uint8_t index);

// The palette index for 0x00RRGGBB at a palette depth (256: 16-255, 88: 16-87, 16: 0-15, 8: 0-7).
std::uint8_t nearestPaletteIndex(ColourDepth depth, std::uint32_t rgb);

// Whether a pixel of colour 0x00RRGGBB at (x, y) is lit in a picture without colours: its luma
// (0.299 R + 0.587 G + 0.114 B, of the gamma-encoded levels) against a 4x4 ordered-dither
// threshold, so that black is never lit, white always, and a level in between at its share of
// the positions.
bool litAt(std::uint32_t rgb, int x, int y);

// A colour as the cell encoder keeps it: the RGB for 24-bit terminals, the palette index for the
// palette ones, the luma without colours, so that two pixels look alike on the terminal exactly
// when their codes are equal (without colours, at the same place).
// Remembers recent answers, as a palette search costs a few hundred distances.
class ColourMatcher {
  public:
    explicit ColourMatcher(ColourDepth depth) : depth_(depth) {}
    ColourDepth depth() const { return depth_; }
    std::uint32_t terminalColour(std::uint32_t rgb);

  private:
    struct Remembered {
        std::uint32_t rgb = 0xFFFFFFFF;  // never a pixel: the top byte is 0 in every pixel
        std::uint32_t colour = 0;
    };
    ColourDepth depth_;
    std::array<Remembered, 4096> remembered_{};
};

// Appends the SGR parameters that select `colour` (a terminalColour) as the foreground or the
// background: "38;2;R;G;B" or "48;5;N" and the like, "31" or "101" for the basic colours.
void appendColourParameters(std::string& out, ColourDepth depth, bool background,
                            std::uint32_t colour);

}  // namespace title1
