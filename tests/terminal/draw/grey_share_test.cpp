// Over the whole show, how much of the picture a palette terminal shows grey where the picture
// itself is coloured: the share of lit pixels drawn in a grey. A plain nearest colour gave 86 %
// at 40x12 and 26 % at 160x50 (the cube's dark colours are far lighter than the dim pixels a
// small terminal averages out of the picture); the hue-keeping choice must stay under 30 % and
// 10 %.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "hosts/headless/run_title.h"
#include "hosts/terminal/draw/area_scaler.h"
#include "hosts/terminal/draw/colours.h"
#include "hosts/terminal/draw/picture_layout.h"

namespace title1 {
namespace {

int chroma(std::uint32_t rgb) {
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return std::max({r, g, b}) - std::min({r, g, b});
}
int brightest(std::uint32_t rgb) {
    return std::max({(rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF});
}

// A channel spread below this is grey to the eye; a brightest channel below it is black.
constexpr int greyBelow = 16;

class GreyShare : public FrameSink {
  public:
    GreyShare(TerminalSize size, ColourDepth depth)
        : layout_(*layoutFor(size)),
          scaler_(320, 200, layout_.pixelWidth(), layout_.pixelHeight()),
          colours_(depth) {}

    bool wantsFrame(std::int64_t, EmuTime) override { return true; }
    void frameCompleted(const Frame& frame) override {
        for (const std::uint32_t pixel : scaler_.scale(frame.rgb)) {
            const std::uint32_t shown =
                paletteIndexRgb(static_cast<std::uint8_t>(colours_.terminalColour(pixel)));
            if (brightest(shown) < greyBelow || chroma(pixel) < greyBelow) continue;
            ++lit_;
            if (chroma(shown) < greyBelow) ++grey_;
        }
    }
    double share() const { return lit_ > 0 ? static_cast<double>(grey_) / lit_ : 1.0; }

  private:
    PictureLayout layout_;
    AreaScaler scaler_;
    ColourMatcher colours_;
    std::int64_t lit_ = 0;
    std::int64_t grey_ = 0;
};

double greyShareOfTheShow(TerminalSize size, ColourDepth depth) {
    GreyShare share(size, depth);
    RunOptions options;
    options.frames = &share;
    runTitle(options);
    return share.share();
}

TEST(GreyShare, StaysSmallWhereThePictureIsColoured) {
    struct Case {
        TerminalSize size;
        ColourDepth depth;
        double most;
    };
    for (const Case c : {Case{{40, 12}, ColourDepth::palette256, 0.30},
                         Case{{160, 50}, ColourDepth::palette256, 0.10},
                         Case{{40, 12}, ColourDepth::basic16, 0.30},
                         Case{{160, 50}, ColourDepth::basic16, 0.10}}) {
        const double share = greyShareOfTheShow(c.size, c.depth);
        std::printf("grey share at %dx%d, %s colours: %.1f %%\n", c.size.columns, c.size.rows,
                    colourDepthName(c.depth).data(), 100 * share);
        EXPECT_LE(share, c.most) << c.size.columns << "x" << c.size.rows << " at "
                                 << colourDepthName(c.depth);
    }
}

}  // namespace
}  // namespace title1
