#include "hosts/window/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "hosts/live/pacer.h"
#include "hosts/window/display_loss.h"
#include "hosts/window/sdl_keys.h"
#include "hosts/window/video_driver.h"
#include "hosts/window/wayland_presenter.h"
#include "hosts/window/x11_presenter.h"

namespace title1 {
namespace {

constexpr WallNs nsPerMs = 1'000'000;
constexpr int bytesPerPixel = 4;
constexpr unsigned glRendererName = 0x1F01;  // GL_RENDERER

std::optional<PixelSize> desktopSize() {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return std::nullopt;
    return PixelSize{mode.w, mode.h};
}

std::optional<std::string_view> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string_view(value);
}

// The GL_RENDERER string of an OpenGL renderer, whose context SDL has made current.
std::string_view glRenderer(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0) return {};
    if (std::strncmp(info.name, "opengl", 6) != 0) return {};
    using GetString = const unsigned char* (*)(unsigned);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(glRendererName) : nullptr;
    return name ? std::string_view(reinterpret_cast<const char*>(name)) : std::string_view{};
}

}  // namespace

SdlWindow::Opened SdlWindow::open(const std::string& title, FrameSaver& shots,
                                  EndAtOnce endAtOnce) {
#ifdef _WIN32
    static_cast<void>(endAtOnce);  // a Win32 window has no connection to lose
    // Drawn in the screen's own pixels at any scaling, and the sizes in them.
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    SDL_SetMainReady();  // the program's own main, not SDL's
#else
    watchForDisplayLoss(title, endAtOnce);
    if (!environment("SDL_VIDEODRIVER") &&
        waylandUnreachable(environment("XDG_RUNTIME_DIR"), environment("WAYLAND_DISPLAY"))) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,KMSDRM,offscreen");
    }
#endif
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return NoDisplay{};
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || isNoDisplayDriver(driver, environment("SDL_VIDEODRIVER"))) {
        SDL_Quit();
        return NoDisplay{};
    }
    // Without a graphics processor the window draws into its own pixels; under X11 those are
    // to be the X server's (shared memory), not an OpenGL texture standing in for them. Other
    // window systems (Wayland) have no such pixels in SDL 2 and get SDL's stand-in.
#ifndef _WIN32
    if (std::strcmp(driver, "x11") == 0) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // Where a graphics processor may draw, OpenGL picks a visual of its own.
        const bool gpuMayDraw =
            environment("SDL_RENDER_DRIVER").has_value() || gpuRenderNodeOpens();
        if (const auto visual = X11Presenter::visualToAskFor(gpuMayDraw)) {
            SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, std::to_string(*visual).c_str());
        }
    }
#else
    // Windows' own window pixels (GDI), not a Direct3D texture standing in for them.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
#endif

    std::unique_ptr<SdlWindow> self(new SdlWindow(shots));
    auto fail = [](std::string_view what) {
        return Failed{std::string(what) + ": " + SDL_GetError()};
    };
    const PixelSize start = startWindowSize(desktopSize());
    self->window_ = SDL_CreateWindow(
        title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, start.width, start.height,
        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (self->window_ == nullptr) return fail("cannot open a window");
    // Shown only once its renderer is settled: trying OpenGL may make SDL create the window
    // anew, which a viewer would see as a flash and a tool as a window that vanished, and which
    // loses what was set on the old one, the minimum size among it.
    if (!self->makeRenderer()) return fail("cannot draw in the window");
    SDL_SetWindowMinimumSize(self->window_, screenWidth, screenHeight * 6 / 5);  // 320x240
    self->system_ = std::make_unique<WindowSystem>(self->window_);
#ifndef _WIN32
    self->x11Fullscreen_ = X11Fullscreen::forWindow(self->window_);
#endif
    // The X events, ConfigureNotify among them, that tell the window's real size.
    if (self->presenter_) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    self->system_->show(self->window_, self->steady_.now());

    SDL_StopTextInput();  // key events only: no input method, no text events
    self->ticksOrigin_ = self->steady_.now() - static_cast<WallNs>(SDL_GetTicks64()) * nsPerMs;
    return self;
}

bool SdlWindow::tryGpuRenderer() {
    // OpenGL is loaded only where it can pay; the display server is asked only when a GPU is
    // there to be used.
    const bool named = environment("SDL_RENDER_DRIVER").has_value();
    const bool node = !named && gpuRenderNodeOpens();
    const std::optional<bool> serverDirect =
        node ? serverTakesDirectRendering(window_) : std::nullopt;
    if (!worthTryingGpu(named, node, serverDirect)) { return false; }
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    SDL_RendererInfo info;
    if (renderer_ != nullptr && SDL_GetRendererInfo(renderer_, &info) == 0) {
        // SDL's software renderer, or a rasteriser on the CPU that the user did not ask for by
        // name, gives way to the window's own pixels and the CPU scaler.
        const bool onCpu =
            (info.flags & SDL_RENDERER_SOFTWARE) != 0 ||
            (!environment("SDL_RENDER_DRIVER") && isCpuRasteriser(glRenderer(renderer_)));
        if (!onCpu) {
            maxTextureSide_ = std::min(info.max_texture_width, info.max_texture_height);
            if (maxTextureSide_ <= 0) maxTextureSide_ = 4096;
            if (makeFrameTexture()) return true;
        }
    }
    if (frameTexture_ != nullptr) SDL_DestroyTexture(frameTexture_);
    frameTexture_ = nullptr;
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    return false;
}

bool SdlWindow::makeRenderer() {
    if (tryGpuRenderer()) return true;
#ifndef _WIN32
    // Straight into the window system's own buffers: under X11 in whatever visual the window
    // has (x11_presenter.h), under Wayland shared-memory buffers (wayland_presenter.h).
    presenter_ = X11Presenter::open(window_);
    if (presenter_ == nullptr) presenter_ = WaylandPresenter::open(window_);
    if (presenter_ != nullptr) return true;
#endif
    // Else into SDL's window surface: on Windows the window's own GDI pixels.
    const SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface != nullptr && surface->format->BytesPerPixel == bytesPerPixel &&
        surface->format->Rmask == 0xFF0000 && surface->format->Gmask == 0x00FF00 &&
        surface->format->Bmask == 0x0000FF) {
        return true;
    }
    // Pixels in another layout: SDL's software renderer converts them.
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    maxTextureSide_ = 4096;
    return renderer_ != nullptr && makeFrameTexture();
}

SdlWindow::~SdlWindow() {
    // With the connection lost there is nothing to close: SDL would wait without end for the
    // server's answers. What it holds goes with the process, which ends next.
    // The presenter, which draws on that connection too, is let go the same way.
    if (system_ && system_->connectionLost()) {
        static_cast<void>(presenter_.release());
        return;
    }
    presenter_.reset();  // the picture on its way arrives first; it draws in the window
    if (scaledTexture_) SDL_DestroyTexture(scaledTexture_);
    if (frameTexture_) SDL_DestroyTexture(frameTexture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (system_) system_->settle();
    SDL_Quit();
    system_.reset();
}

bool SdlWindow::makeFrameTexture() {
    // ARGB8888 is both renderers' own format, so uploads are plain copies of frame.rgb; with
    // blending off the unused top byte is never read.
    frameTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_STREAMING, screenWidth, screenHeight);
    if (frameTexture_ == nullptr) return false;
    SDL_SetTextureBlendMode(frameTexture_, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(frameTexture_, SDL_ScaleModeNearest);
    return true;
}

// The render target the picture is pre-scaled into, `factors` times its size.
bool SdlWindow::makeScaledTexture(PixelSize factors) {
    if (scaledTexture_ != nullptr && factors == scaledFactors_) return true;
    if (scaledTexture_ != nullptr) SDL_DestroyTexture(scaledTexture_);
    scaledTexture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                          screenWidth * factors.width, screenHeight * factors.height);
    if (scaledTexture_ == nullptr) return false;
    SDL_SetTextureBlendMode(scaledTexture_, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(scaledTexture_, SDL_ScaleModeLinear);
    scaledFactors_ = factors;
    return true;
}

void SdlWindow::prepare(const Frame& frame) {
    prepared_.reset();
    if (presenter_ != nullptr) {
        presenterDrew_.reset();
        if (presenter_->busy()) return;  // drawn at the present, if the picture before has arrived
        const ShownFrame::Rows changed = changedRows(frame);
        if (redrawAll_ || !shown_.frame() || !changed.empty()) {
            drawThroughPresenter(frame, changed);
            presenterDrew_ = frame.index;
        }
        return;
    }
    if (renderer_ != nullptr) return;
    const ShownFrame::Rows changed = changedRows(frame);
    if (redrawAll_ || !changed.empty()) prepared_ = drawOnSurface(frame, changed);
}

ShownFrame::Rows SdlWindow::changedRows(const Frame& frame) {
    // Worked out once for each frame, by prepare() or else by present().
    if (!changed_ || changed_->first != frame.index)
        changed_.emplace(frame.index, shown_.changedRows(frame));
    return changed_->second;
}

bool SdlWindow::present(const Frame& frame) {
    // A frame that came too late for a wait is due now.
    inputLead_.workEnded(now());
    if (!shownDue_) shownDue_ = now();
    if (presenter_ != nullptr) return presentThroughPresenter(frame);
    const ShownFrame::Rows changed = changedRows(frame);
    changed_.reset();
    if (!redrawAll_ && changed.empty()) {
        shown_.take(frame, changed);  // the same picture; the frame's other figures may differ
        return true;
    }
    bool shown = false;
    if (renderer_ != nullptr) {
        shown = drawWithRenderer(frame);
        redrawAll_ = false;
    } else {
        // What was drawn before the wait goes out now, unless the window needs drawing anew.
        std::optional<SurfaceUpdate> update = prepared_;
        prepared_.reset();
        if (!update || (redrawAll_ && !update->whole)) update = drawOnSurface(frame, changed);
        shown = update && send(*update);
        if (!shown) {
            // The window's pixels went stale while the frame waited (a resize): once more.
            redrawAll_ = true;
            update = drawOnSurface(frame, changed);
            shown = update && send(*update);
        }
        if (shown && update->whole) redrawAll_ = false;
    }
    if (shown) {
        shown_.take(frame, changed);
    } else {
        shown_.forget();
    }
    return shown;
}

bool SdlWindow::presentThroughPresenter(const Frame& frame) {
    const ShownFrame::Rows changed = changedRows(frame);
    changed_.reset();
    const bool drawn = presenterDrew_ == frame.index;
    presenterDrew_.reset();
    if (!drawn && !redrawAll_ && shown_.frame() && changed.empty()) {
        shown_.take(frame, changed);  // the same picture; the frame's other figures may differ
        return true;
    }
    // The picture before is still on its way (a slow link): this one is dropped, and the next
    // one sent carries its rows too, as they differ from the frame last sent.
    if (presenter_->busy()) return false;
    if (!drawn) drawThroughPresenter(frame, changed);
    presenter_->send();
    shown_.take(frame, changed);
    return true;
}

void SdlWindow::drawThroughPresenter(const Frame& frame, ShownFrame::Rows changed) {
    presenter_->draw(frame, changed, redrawAll_ || !shown_.frame());
    redrawAll_ = false;
}

bool SdlWindow::drawWithRenderer(const Frame& frame) {
    if (frameTexture_ == nullptr && !makeFrameTexture()) return false;
    PixelSize output;
    SDL_GetRendererOutputSize(renderer_, &output.width, &output.height);
    const PixelRect picture = pictureRect(output);
    if (picture.width == 0) return false;  // no room to draw in
    SDL_UpdateTexture(frameTexture_, nullptr, frame.rgb.data(), screenWidth * bytesPerPixel);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(renderer_);
    const SDL_Rect target{picture.x, picture.y, picture.width, picture.height};
    const PixelSize factors = prescaleFactors({picture.width, picture.height}, maxTextureSide_);
    if (makeScaledTexture(factors) && SDL_SetRenderTarget(renderer_, scaledTexture_) == 0) {
        SDL_RenderCopy(renderer_, frameTexture_, nullptr, nullptr);
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_RenderCopy(renderer_, scaledTexture_, nullptr, &target);
    } else {
        // No room for the pre-scale: nearest neighbour straight to the window, uneven rows.
        SDL_RenderCopy(renderer_, frameTexture_, nullptr, &target);
    }
    SDL_RenderPresent(renderer_);
    return true;
}

std::optional<SdlWindow::SurfaceUpdate> SdlWindow::drawOnSurface(const Frame& frame,
                                                                 ShownFrame::Rows changed) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return std::nullopt;
    const PixelRect picture = pictureRect({surface->w, surface->h});
    if (picture.width == 0) return std::nullopt;
    const PixelSize size{picture.width, picture.height};

    // Only the rows that changed since the frame on screen are drawn and sent, unless the
    // window is new, resized or uncovered.
    SurfaceUpdate update;
    update.whole = redrawAll_ || !shown_.frame() || !scaler_ || scaler_->size() != size;
    SharpScaler::Rows rows{0, size.height};
    if (update.whole) {
        if (!scaler_ || scaler_->size() != size) scaler_ = std::make_unique<SharpScaler>(size);
        SDL_FillRect(surface, nullptr, 0);
    } else {
        rows = scaler_->rowsShowing(changed.first, changed.end);
    }
    if (rows.end <= rows.first) return update;  // nothing to send

    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return std::nullopt;
    const int pitchPixels = surface->pitch / bytesPerPixel;
    auto* topLeft =
        static_cast<std::uint32_t*>(surface->pixels) + picture.y * pitchPixels + picture.x;
    scaler_->scaleRows(frame.rgb, topLeft, pitchPixels, rows);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    update.sent = update.whole ? SDL_Rect{0, 0, surface->w, surface->h}
                               : SDL_Rect{picture.x, picture.y + rows.first, picture.width,
                                          rows.end - rows.first};
    return update;
}

bool SdlWindow::send(const SurfaceUpdate& update) {
    if (update.sent.w == 0) return true;
    return SDL_UpdateWindowSurfaceRects(window_, &update.sent, 1) == 0;
}

bool SdlWindow::pumpEvents(std::vector<LivePress>& presses) {
    // The next frame is worked out in a moment and then waits for its due time; keys are taken
    // in until just before, so that a press shows in the frame after the one on screen.
    if (shownDue_) {
        const WallNs inputClosesAt = *shownDue_ + framePeriodNs - inputLead_.lead();
        shownDue_.reset();
        waitForEvents(inputClosesAt);
    } else {
        drainEvents();
    }
    presses.insert(presses.end(), pending_.begin(), pending_.end());
    pending_.clear();
    inputLead_.inputClosed(now());
    return !viewerEnded_;
}

void SdlWindow::drainEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
    if (system_) system_->takePresses(pending_);
    if (system_ && (system_->windowGone() || system_->connectionLost())) viewerEnded_ = true;
}

std::optional<std::string> SdlWindow::displayLost() const {
    return system_ ? system_->lossLine() : std::nullopt;
}

void SdlWindow::sleepUntil(WallNs t) {
    // Only the frame's present is left before the next wait: events that come meanwhile are
    // taken in right after it, still in time for the same frame boundary.
    inputLead_.workEnded(now());
    shownDue_ = t;
    steady_.sleepUntil(t);
}

void SdlWindow::waitForEvents(WallNs t) {
    // Everything queued so far, the events read along with the present's replies included, is
    // taken in first; after that only new bytes on the connection can bring an event.
    drainEvents();
    system_->remindMap(steady_.now());
    while (!viewerEnded_ && system_->waitReadable(steady_, t)) drainEvents();
}

WallNs SdlWindow::wallOfTicks(std::uint32_t ticksMs) {
    // SDL stamps events in whole milliseconds since its start; never put one in the future.
    return std::min(ticksOrigin_ + static_cast<WallNs>(ticksMs) * nsPerMs, now());
}

void SdlWindow::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:  // the window closed, or SIGTERM or SIGINT
            viewerEnded_ = true;
            break;
        case SDL_KEYDOWN: {
            const SDL_Keysym& key = event.key.keysym;
            if (togglesFullscreen(key.scancode, key.mod)) {
                if (event.key.repeat == 0) toggleFullscreen();
            } else if (savesScreenshot(key.scancode)) {
                if (event.key.repeat == 0 && shown_.frame()) shots_.save(*shown_.frame());
            } else if (system_ && system_->readsKeys()) {
                // The window system has read it already, with the key's own make code.
            } else if (const auto press = pcPressFromSdl(key.scancode, key.mod)) {
                pending_.push_back({*press, wallOfTicks(event.key.timestamp)});
            }
            break;
        }
        case SDL_WINDOWEVENT:
            // Anything that may have spoilt or resized the picture: draw the next frame anew.
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                event.window.event == SDL_WINDOWEVENT_SHOWN ||
                event.window.event == SDL_WINDOWEVENT_RESTORED) {
                redrawAll_ = true;
            }
            if (event.window.event == SDL_WINDOWEVENT_SHOWN && system_) {
                system_->noteShown(window_);
            }
            break;
        case SDL_SYSWMEVENT:
            if (system_) system_->noteSystemMessage(event.syswm.msg);
            if (presenter_) presenter_->noteSystemMessage(event.syswm.msg);
            break;
        case SDL_RENDER_DEVICE_RESET:
            // Every texture is gone; both are made again at the next present.
            frameTexture_ = nullptr;
            scaledTexture_ = nullptr;
            redrawAll_ = true;
            break;
        case SDL_RENDER_TARGETS_RESET:
            // The pre-scaled texture lost its contents; it is made again at the next present.
            if (scaledTexture_ != nullptr) SDL_DestroyTexture(scaledTexture_);
            scaledTexture_ = nullptr;
            redrawAll_ = true;
            break;
        default:
            break;
    }
}

void SdlWindow::toggleFullscreen() {
    // Left the way it was entered; entered through the window manager where one runs.
    if (sdlFullscreen_) {
        SDL_SetWindowFullscreen(window_, 0);
        sdlFullscreen_ = false;
#ifndef _WIN32
    } else if (x11Fullscreen_ &&
               (x11Fullscreen_->covering() || !x11Fullscreen_->windowManagerRuns())) {
        x11Fullscreen_->toggle();
#endif
    } else {
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
        sdlFullscreen_ = true;
    }
    redrawAll_ = true;
}

}  // namespace title1
