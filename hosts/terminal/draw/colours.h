// The colours a terminal is asked for, at one of four levels: 24-bit (each pixel's own RGB),
// the 256-colour palette's 6x6x6 cube (16-231) and grey ramp (232-255), or the 16 or 8 basic
// colours. The basic colours are left out at 256, as terminals set them to taste; at 16 and 8
// they are all there is, and are taken to be the usual VGA text colours. A palette colour is
// chosen for each pixel by hueKeepingDistance, so that dim colours keep their hue.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace title1 {

enum class ColourDepth { trueColour, palette256, basic16, basic8 };

// "24bit", "256", "16" and "8", as TITLE1_COLOURS and --stats name them.
std::string_view colourDepthName(ColourDepth depth);
std::optional<ColourDepth> colourDepthNamed(std::string_view name);

// The RGB value palette index 0-255 stands for: the VGA colours (0-15), then the usual cube and
// grey ramp.
std::uint32_t paletteIndexRgb(std::uint8_t index);

// The palette index for 0x00RRGGBB at a palette depth (256: 16-255, 16: 0-15, 8: 0-7).
std::uint8_t nearestPaletteIndex(ColourDepth depth, std::uint32_t rgb);

// A colour as the cell encoder keeps it: the RGB for 24-bit terminals, the palette index for the
// others, so that two pixels look alike on the terminal exactly when their codes are equal.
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
