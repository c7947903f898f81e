// The picture drawn straight into shared-memory buffers (wl_shm) of a Wayland surface, for when
// no graphics processor draws it: the surface of the window of our own (wayland_window.h), or of
// SDL's Wayland window where SDL has the window (a graphics processor that turned out to run on
// the CPU). SDL 2 has no CPU pixels of its own under Wayland: its window surface goes through an
// OpenGL texture, which on a CPU rasteriser costs many times the drawing itself. Only the
// surface's contents are drawn here; the window is its owner's.
//
// Two buffers: the picture is drawn into the one the compositor has let go of, only the rows that
// changed since that buffer last showed a frame, and the compositor is told which rows differ
// from the buffer before (damage). While the compositor holds both, the frames that come due are
// dropped. The buffers have the window's size in device pixels, and the surface's buffer scale
// says how many of them a logical pixel has, so that at output scale 2 the picture uses the full
// resolution.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "hosts/window/buffer_rows.h"
#include "hosts/window/picture_presenter.h"
#include "hosts/window/sharp_scaler.h"
#include "hosts/window/window_geometry.h"

struct SDL_Window;
struct wl_buffer;
struct wl_display;
struct wl_event_queue;
struct wl_shm;
struct wl_surface;

namespace title1 {

class WaylandPresenter final : public PicturePresenter {
  public:
    // The surface's size in device pixels, and how many of them a logical pixel has.
    struct SurfaceSize {
        PixelSize pixels;
        int scale = 1;
    };
    using SizeSource = std::function<SurfaceSize()>;

    // nullptr when `window` is not a Wayland window or the compositor has no wl_shm.
    static std::unique_ptr<WaylandPresenter> open(SDL_Window* window);
    // For `surface` on `display`, whose size `size` tells at each draw; nullptr without wl_shm.
    static std::unique_ptr<WaylandPresenter> open(wl_display* display, wl_surface* surface,
                                                  SizeSource size);
    ~WaylandPresenter() override;
    WaylandPresenter(const WaylandPresenter&) = delete;
    WaylandPresenter& operator=(const WaylandPresenter&) = delete;

    bool busy() override;
    // A buffer's release by the compositor: `data` is its Buffer.
    static void released(void* data, wl_buffer* buffer);
    void draw(const Frame& frame, ShownFrame::Rows changed, bool whole) override;
    void send() override;

  private:
    using Band = BufferRows::Band;
    struct Buffer {
        wl_buffer* buffer = nullptr;
        std::uint32_t* pixels = nullptr;
        bool held = false;  // by the compositor, until it releases it
    };
    WaylandPresenter() = default;
    bool makeBuffers(PixelSize size);
    void destroyBuffers();
    Buffer* freeBuffer();

    SizeSource surfaceSize_;
    wl_display* display_ = nullptr;
    wl_surface* surface_ = nullptr;
    wl_event_queue* queue_ = nullptr;  // the buffers' events, apart from SDL's
    wl_shm* shm_ = nullptr;
    std::array<Buffer, 2> buffers_{};
    BufferRows rows_{2};
    void* mapped_ = nullptr;
    std::size_t mappedBytes_ = 0;
    PixelSize size_;  // of the buffers, in device pixels
    int scale_ = 1;
    std::unique_ptr<SharpScaler> scaler_;
    Buffer* drawn_ = nullptr;  // drawn, to be sent
    Band damage_;              // of drawn_, against the buffer on screen
};

}  // namespace title1
