/*
 * Integer arithmetic that places the 4:3 picture, picks its whole pre-scale factors and chooses
 * the first window size, each function depending on its arguments alone.
 */
#include "hosts/window/window_geometry.h"

#include <algorithm>

#include "platform/timing.h"

namespace title1 {
namespace {

constexpr int aspectWidth = 4;
constexpr int aspectHeight = 3;
constexpr int startUnitWidth = 320;  // one step of the start size, 4:3
constexpr int startUnitHeight = 240;
constexpr PixelSize unknownDesktopStart{960, 720};

int ceilDiv(int a, int b) {
    return (a + b - 1) / b;
}

}  // namespace

PixelRect pictureRect(PixelSize output) {
    // An output without area gives an empty rectangle.
    if (output.width <= 0 || output.height <= 0) return {};
    int width = output.width;
    int height = output.width * aspectHeight / aspectWidth;
    // Full width is tried first: 1920x1080 would need 1440 rows, so the height becomes 1080, the
    // width 1440 and x 240.
    if (height > output.height) {
        height = output.height;
        width = output.height * aspectWidth / aspectHeight;
    }
    return {(output.width - width) / 2, (output.height - height) / 2, width, height};
}

PixelSize prescaleFactors(PixelSize picture, int maxTextureSide) {
    auto factor = [maxTextureSide](int side, int sourceSide) {
        // The inner max keeps clamp's upper bound from falling below 1. A 1440x1080 picture with a
        // limit of 4096 gives 5 and 6.
        return std::clamp(ceilDiv(side, sourceSide), 1, std::max(1, maxTextureSide / sourceSide));
    };
    return {factor(picture.width, screenWidth), factor(picture.height, screenHeight)};
}

PixelSize startWindowSize(std::optional<PixelSize> desktop) {
    if (!desktop || desktop->width <= 0 || desktop->height <= 0) return unknownDesktopStart;
    // For 1920x1080, 1536 / 320 is 4 and 864 / 240 is 3, so 960x720. A tiny desktop still gets one
    // step.
    const int steps = std::max(1, std::min(desktop->width * 4 / 5 / startUnitWidth,
                                           desktop->height * 4 / 5 / startUnitHeight));
    return {steps * startUnitWidth, steps * startUnitHeight};
}

}  // namespace title1
