// The window host's screen and clock: an SDL window that shows each frame the moment it is due,
// and a wall clock whose wait after each present is spent watching the window system's
// connection, so that a key press is taken in (with the time SDL stamped on it) while the show
// sleeps between frames, and the viewer's close, SIGTERM or the window's destruction by another
// client is noticed within a frame. Nothing blocks in SDL_WaitEventTimeout (see window_system.h).
//
// Key presses go to the virtual PC at the frame boundary as late as the next frame allows: the
// wait after a present lasts until just before the next frame is due, less the time a frame's
// work has lately taken, so that a press shows in the very next frame, at most about one frame
// after it was made.
//
// The renderer is made without vsync: presenting never waits for the display's refresh, so the
// 70.086 Hz emulation is never held up by a 60 Hz screen and every frame is shown at its due time
// (the display then shows the newest at each refresh). A graphics processor scales the picture
// (nearest into a target texture, then linear). Without one (no GPU the display server lets the
// window use, as under Xvfb, or an OpenGL whose rasteriser runs on the CPU) SharpScaler draws
// the same picture straight into the window's pixels, and only the rows that changed; OpenGL is
// then never loaded. Under X11 those pixels are an image in the window's own visual, sent on a
// connection of its own, a picture at a time (x11_presenter.h): frames that come due while one is
// on its way over a slow link are dropped. A frame identical to the one on screen is not drawn
// again.
//
// F12 saves the frame on screen as a PNG (screenshot.h); like F11 and Alt+Enter it never reaches
// the virtual PC.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "hosts/live/live_session.h"
#include "hosts/live/wall_clock.h"
#include "hosts/window/input_lead.h"
#include "hosts/window/picture_presenter.h"
#include "hosts/window/sharp_scaler.h"
#include "hosts/window/shown_frame.h"
#include "hosts/window/window_geometry.h"
#include "hosts/window/window_module.h"
#include "hosts/window/window_system.h"
#include "hosts/window/x11_fullscreen.h"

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

    // Initialises SDL's video and opens the window, titled `title`, with its renderer. F12
    // hands the frame on screen to `shots`, which outlives the window.
    // The display's loss (display_loss.h) goes through `endAtOnce` where the show cannot end
    // the ordinary way.
    static Opened open(const std::string& title, FrameSaver& shots, EndAtOnce endAtOnce);
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    void prepare(const Frame& frame) override;
    bool present(const Frame& frame) override;
    bool pumpEvents(std::vector<LivePress>& presses) override;

    WallNs now() override { return steady_.now(); }
    void sleepUntil(WallNs t) override;
    WallNs processCpu() override { return steady_.processCpu(); }
    // Once the show has ended: how the display ended it, if it did.
    std::optional<std::string> displayLost() const;

  private:
    explicit SdlWindow(FrameSaver& shots) : shots_(shots) {}
    void handle(const SDL_Event& event);
    void drainEvents();
    bool tryGpuRenderer();
    void toggleFullscreen();
    bool makeRenderer();
    bool makeFrameTexture();
    bool makeScaledTexture(PixelSize factors);
    // Rows drawn into the window's pixels, to be sent to the screen.
    struct SurfaceUpdate {
        SDL_Rect sent{};     // empty when nothing changed
        bool whole = false;  // the whole window, letterbox included
    };
    ShownFrame::Rows changedRows(const Frame& frame);
    bool drawWithRenderer(const Frame& frame);
    std::optional<SurfaceUpdate> drawOnSurface(const Frame& frame, ShownFrame::Rows changed);
    bool send(const SurfaceUpdate& update);
    bool presentThroughPresenter(const Frame& frame);
    void drawThroughPresenter(const Frame& frame, ShownFrame::Rows changed);
    WallNs wallOfTicks(std::uint32_t ticksMs);
    void waitForEvents(WallNs t);

    SteadyWallClock steady_;
    WallNs ticksOrigin_ = 0;  // wall time of SDL's tick 0
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;      // none when drawing straight into the window's pixels
    SDL_Texture* frameTexture_ = nullptr;   // 320x200, drawn with nearest neighbour
    SDL_Texture* scaledTexture_ = nullptr;  // pre-scaled by whole factors, drawn with linear
    PixelSize scaledFactors_{};
    int maxTextureSide_ = 0;
    std::unique_ptr<SharpScaler> scaler_;
    // Draws into the window system's buffers (X11, Wayland) when there is no renderer.
    std::unique_ptr<PicturePresenter> presenter_;
    std::optional<std::int64_t> presenterDrew_;  // the frame prepare() drew through it
    std::unique_ptr<WindowSystem> system_;       // made once the window is final
    ShownFrame shown_;
    std::optional<std::pair<std::int64_t, ShownFrame::Rows>> changed_;  // per frame index
    FrameSaver& shots_;
    bool redrawAll_ = true;                  // the window was resized, uncovered or reset since
    std::optional<SurfaceUpdate> prepared_;  // drawn before the wait for the frame's due time
    bool sdlFullscreen_ = false;             // through SDL, that is the window manager
    std::unique_ptr<X11Fullscreen> x11Fullscreen_;  // for an X server without one
    bool viewerEnded_ = false;
    std::vector<LivePress> pending_;
    std::optional<WallNs> shownDue_;  // when the frame on screen was due
    InputLead inputLead_;
};

}  // namespace title1
