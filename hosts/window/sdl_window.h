// The window host's screen and clock: an SDL window that shows each frame the moment it is due,
// and a wall clock whose waits are spent waiting on the window's events, so that a key press is
// taken in (with the time SDL stamped on it) while the show sleeps between frames, and the
// viewer's close or SIGTERM is noticed within a frame.
//
// Key presses go to the virtual PC at the frame boundary as late as the next frame allows: the
// wait after a present lasts until just before the next frame is due, less the time a frame's
// work has lately taken, so that a press shows in the very next frame, at most about one frame
// after it was made.
//
// The renderer is made without vsync: presenting never waits for the display's refresh, so the
// 70.086 Hz emulation is never held up by a 60 Hz screen and every frame is shown at its due time
// (the display then shows the newest at each refresh). A graphics processor scales the picture
// (nearest into a target texture, then linear). Without one (no accelerated renderer, or one
// whose rasteriser runs on the CPU, as under Xvfb) SharpScaler draws the same picture straight
// into the window's pixels, and only the rows that changed. A frame identical to the one on
// screen is not drawn again.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "hosts/live/live_session.h"
#include "hosts/live/wall_clock.h"
#include "hosts/window/sharp_scaler.h"
#include "hosts/window/window_geometry.h"

#include <SDL_rect.h>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace title1 {

class SdlWindow final : public LiveScreen, public WallClock {
  public:
    struct NoDisplay {};
    struct Failed {
        std::string message;  // one line, naming SDL's reason
    };
    using Opened = std::variant<std::unique_ptr<SdlWindow>, NoDisplay, Failed>;

    // Initialises SDL's video and opens the window, titled `title`, with its renderer.
    static Opened open(const std::string& title);
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    void prepare(const Frame& frame) override;
    bool present(const Frame& frame) override;
    bool pumpEvents(std::vector<LivePress>& presses) override;

    WallNs now() override { return steady_.now(); }
    void sleepUntil(WallNs t) override;
    WallNs processCpu() override { return steady_.processCpu(); }

  private:
    SdlWindow() = default;
    void handle(const SDL_Event& event);
    void toggleFullscreen();
    bool makeRenderer();
    bool makeFrameTexture();
    bool makeScaledTexture(PixelSize factors);
    // Rows drawn into the window's pixels, to be sent to the screen.
    struct SurfaceUpdate {
        SDL_Rect sent{};     // empty when nothing changed
        bool whole = false;  // the whole window, letterbox included
    };
    bool alreadyShown(const Frame& frame) const;
    bool drawWithRenderer(const Frame& frame);
    std::optional<SurfaceUpdate> drawOnSurface(const Frame& frame);
    bool send(const SurfaceUpdate& update);
    WallNs wallOfTicks(std::uint32_t ticksMs);
    void waitForEvents(WallNs t, bool untilViewerEnds);
    WallNs inputLead() const;
    void noteFrameWork();

    SteadyWallClock steady_;
    WallNs ticksOrigin_ = 0;  // wall time of SDL's tick 0
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;      // none when drawing straight into the window's pixels
    SDL_Texture* frameTexture_ = nullptr;   // 320x200, drawn with nearest neighbour
    SDL_Texture* scaledTexture_ = nullptr;  // pre-scaled by whole factors, drawn with linear
    PixelSize scaledFactors_{};
    int maxTextureSide_ = 0;
    std::unique_ptr<SharpScaler> scaler_;
    std::optional<decltype(Frame::rgb)> shownRgb_;  // the picture last shown
    bool redrawAll_ = true;                  // the window was resized, uncovered or reset since
    std::optional<SurfaceUpdate> prepared_;  // drawn before the wait for the frame's due time
    bool fullscreen_ = false;
    bool viewerEnded_ = false;
    std::vector<LivePress> pending_;
    std::optional<WallNs> shownDue_;       // when the frame on screen was due
    std::optional<WallNs> inputClosedAt_;  // when the presses went to the PC for the next frame
    WallNs frameWorkNs_ = 0;               // recent longest work on a frame, emulation included
};

}  // namespace title1
