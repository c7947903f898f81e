// The page as a live screen: each frame goes to the page's canvas (the drawing itself is the
// page's script), and the page's key events come back as PC key presses for the next frame
// boundary. The page calls keyDown from its event handler while the run sleeps between frames.
// Whether the show catches a key is the page's to decide at once, in its own thread: it is told
// which keys the traps catch each time that changes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "hosts/live/live_session.h"
#include "hosts/live/pc_keys.h"
#include "platform/virtual_pc.h"

namespace title1 {

// ImageData holds bytes R, G, B, A; on WebAssembly's little-endian memory that is the 32-bit
// word 0xAABBGGRR.
constexpr std::uint32_t toCanvasPixel(std::uint32_t rgb) {
    return 0xFF000000u | (rgb & 0xFFu) << 16 | (rgb & 0xFF00u) | (rgb >> 16 & 0xFFu);
}

// The modifier bits the page sends with a key: its KeyboardEvent's Shift, Ctrl, Alt, Num Lock
// and Caps Lock, in that order from bit 0; every combination is below modifierCombinations.
constexpr int modifierCombinations = 32;
HostModifiers hostModifiersOfBits(int bits);

// Test settings of the page, from its address.
struct PageSettings {
    // Stop on the first frame completed at or after this instant and keep it on the canvas.
    std::optional<EmuTime> holdAt;
    // At the first frame boundary at or after this instant, write an out-of-range palette
    // colour, so that the run ends with "Illegal function call" as a faulty program would.
    std::optional<EmuTime> illegalAt;
    // The machine's speed, as title1-capture --loops-per-second sets it: a slow one makes a
    // long show, which gives a test on a busy machine time to act.
    std::optional<std::int64_t> loopsPerSecond;
};

class CanvasScreen final : public LiveScreen {
  public:
    const PageSettings& settings() const { return settings_; }

    explicit CanvasScreen(PageSettings settings)
        : settings_(settings), rgba_(screenWidth * screenHeight) {}

    // The virtual PC of the run about to start, whose traps keys are checked against; nullptr
    // once the run is over, when keys go to the page alone.
    void attach(VirtualPc* pc);

    bool present(const Frame& frame) override;
    bool pumpEvents(std::vector<LivePress>& presses) override;

    // A key the page saw go down, with its KeyboardEvent.code and the modifier state of the
    // event. The page has decided already whether the show catches it (a caught key is kept
    // from the browser; any other goes on to the page's ordinary handling).
    void keyDown(std::string_view code, HostModifiers mods, WallNs arrivedAt);

  private:
    // Rows [top, bottom) of the picture; empty when top == bottom.
    struct Rows {
        int top = 0;
        int bottom = 0;
    };
    // Makes the frame the one shown: its picture in canvas bytes, and what it was made of.
    // Returns the rows that changed.
    Rows keep(const Frame& frame);
    // Tells the page which keys the traps of the attached virtual PC catch, when that changed
    // since it was last told.
    void tellCaughtKeys();

    // What decides which keys the traps catch: per user key slot, the press it listens for
    // (or 0), so that a frame boundary can tell cheaply whether the answer changed.
    using TrapKeys = std::array<std::uint32_t, lastUserKeySlot - firstUserKeySlot + 1>;
    TrapKeys trapKeys() const;
    std::optional<TrapKeys> toldTrapKeys_;

    PageSettings settings_;
    VirtualPc* pc_ = nullptr;
    std::vector<LivePress> pending_;
    // The picture shown, as canvas ImageData bytes (R, G, B, 255), at a fixed place in memory
    // that the page reads from when it draws.
    std::vector<std::uint32_t> rgba_;
    // What the shown picture was made of, to compare the next frames with.
    struct ShownPicture {
        std::array<std::uint8_t, screenWidth * screenHeight> attributes{};
        Palette palette{};
        bool paletteChanged = false;  // rows were scanned with different palettes
    };
    std::unique_ptr<ShownPicture> shown_ = std::make_unique<ShownPicture>();  // off the stack
    std::optional<std::int64_t> shownFrame_;
};

}  // namespace title1
