/*
 * Copies scaled frames into two buffers that share one memory mapping with the compositor. draw()
 * makes the buffers again when the surface's size changes, picks one that is not held, brings its
 * outdated rows up to date and notes it in drawn_ with its damage; send() attaches and commits it
 * and marks it held. Only released() clears that mark, and it runs when busy() dispatches the
 * private queue, so a caller has to ask busy() for buffers to come free again.
 */
#include "hosts/window/wayland_presenter.h"

#include <SDL_syswm.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>

namespace title1 {
namespace {

constexpr int bytesPerPixel = 4;

// `data` is the address of shm_; it stays null if no wl_shm is announced, which open() checks
// after its roundtrip.
void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t /*version*/) {
    if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        *static_cast<wl_shm**>(data) =
            static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    }
}
void onGlobalRemoved(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener registryListener{onGlobal, onGlobalRemoved};

constexpr wl_buffer_listener bufferListener{
    [](void* data, wl_buffer* buffer) { WaylandPresenter::released(data, buffer); }};

}  // namespace

std::unique_ptr<WaylandPresenter> WaylandPresenter::open(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL reads the version from the struct to know its layout, so it must be filled in before the
    // query.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return nullptr;
    // The callback keeps the bare window pointer and asks anew at each draw, so the window must
    // outlive the presenter.
    return open(info.info.wl.display, info.info.wl.surface, [window] {
        PixelSize pixels;
        SDL_GetWindowSizeInPixels(window, &pixels.width, &pixels.height);
        PixelSize logical;
        SDL_GetWindowSize(window, &logical.width, &logical.height);
        // Device pixels to a logical one, whole (as a buffer scale must be).
        const bool whole = logical.width > 0 && pixels.width % logical.width == 0 &&
                           pixels.height == logical.height * (pixels.width / logical.width);
        // 1600x1200 pixels over 800x600 give scale 2; 1200x900 over 800x600 is not whole and gives
        // 1. The max covers a width of 0 pixels.
        return SurfaceSize{pixels, whole ? std::max(1, pixels.width / logical.width) : 1};
    });
}

std::unique_ptr<WaylandPresenter> WaylandPresenter::open(wl_display* display, wl_surface* surface,
                                                         SizeSource size) {
    std::unique_ptr<WaylandPresenter> self(new WaylandPresenter());
    self->surfaceSize_ = std::move(size);
    self->display_ = display;
    self->surface_ = surface;
    // The registry and the buffers on a queue of their own, dispatched here only, so that
    // their events never run inside the window's dispatch.
    self->queue_ = wl_display_create_queue(self->display_);
    // A new proxy inherits the queue of the one it is made from. The wrapper puts the registry,
    // and through it wl_shm, the pool and the buffers, on queue_ without moving the display
    // itself.
    auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(self->display_));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), self->queue_);
    wl_registry* registry = wl_display_get_registry(wrapped);
    wl_proxy_wrapper_destroy(wrapped);
    wl_registry_add_listener(registry, &registryListener, &self->shm_);
    // Waits until the compositor has handled the registry request, by when its globals have been
    // announced.
    wl_display_roundtrip_queue(self->display_, self->queue_);
    wl_registry_destroy(registry);
    if (self->shm_ == nullptr) return nullptr;
    return self;
}

// The proxies on queue_ go before the queue itself. The display and surface belong to the caller
// and are left alone.
WaylandPresenter::~WaylandPresenter() {
    destroyBuffers();
    if (shm_ != nullptr) wl_shm_destroy(shm_);
    if (display_ != nullptr) wl_display_flush(display_);
    if (queue_ != nullptr) wl_event_queue_destroy(queue_);
}

void WaylandPresenter::released(void* data, wl_buffer* /*buffer*/) {
    static_cast<Buffer*>(data)->held = false;
}

// One memory file holds both buffers end to end: at 800x600 the stride is 3200 bytes, each buffer
// takes 1,920,000 and the second starts at that offset. On failure size_ stays zero, so the next
// draw tries again.
bool WaylandPresenter::makeBuffers(PixelSize size) {
    destroyBuffers();
    const std::size_t stride = static_cast<std::size_t>(size.width) * bytesPerPixel;
    const std::size_t bytesEach = stride * static_cast<std::size_t>(size.height);
    const int fd = memfd_create("title1-picture", MFD_CLOEXEC);
    if (fd < 0) return false;
    if (ftruncate(fd, static_cast<off_t>(2 * bytesEach)) != 0) {
        close(fd);
        return false;
    }
    void* memory = mmap(nullptr, 2 * bytesEach, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        close(fd);
        return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<std::int32_t>(2 * bytesEach));
    // The mapping and the pool request, for which libwayland duplicates the descriptor, do not
    // need this one any more.
    close(fd);
    mapped_ = memory;
    mappedBytes_ = 2 * bytesEach;
    for (std::size_t i = 0; i < buffers_.size(); ++i) {
        Buffer& buffer = buffers_[i];
        buffer.buffer = wl_shm_pool_create_buffer(
            pool, static_cast<std::int32_t>(i * bytesEach), size.width, size.height,
            static_cast<std::int32_t>(stride), WL_SHM_FORMAT_XRGB8888);
        wl_buffer_add_listener(buffer.buffer, &bufferListener, &buffer);
        buffer.pixels =
            reinterpret_cast<std::uint32_t*>(static_cast<char*>(memory) + i * bytesEach);
        buffer.held = false;
    }
    // New buffers hold nothing of earlier frames, so the row history starts over with them.
    rows_ = BufferRows(buffers_.size());
    wl_shm_pool_destroy(pool);
    size_ = size;
    return true;
}

// Clearing drawn_ keeps send() from attaching a destroyed buffer.
void WaylandPresenter::destroyBuffers() {
    for (Buffer& buffer : buffers_) {
        if (buffer.buffer != nullptr) wl_buffer_destroy(buffer.buffer);
        buffer = Buffer{};
    }
    if (mapped_ != nullptr) munmap(mapped_, mappedBytes_);
    mapped_ = nullptr;
    drawn_ = nullptr;
    size_ = {};
}

WaylandPresenter::Buffer* WaylandPresenter::freeBuffer() {
    for (Buffer& buffer : buffers_) {
        if (buffer.buffer != nullptr && !buffer.held) return &buffer;
    }
    return nullptr;
}

bool WaylandPresenter::busy() {
    // Releases read along with SDL's events wait on this queue.
    wl_display_dispatch_queue_pending(display_, queue_);
    // Before the first draw there are no buffers to be free; the width test keeps that from
    // counting as busy.
    return size_.width > 0 && freeBuffer() == nullptr;
}

void WaylandPresenter::draw(const Frame& frame, ShownFrame::Rows changed, bool whole) {
    const SurfaceSize surface = surfaceSize_();
    const PixelSize pixels = surface.pixels;
    const int scale = surface.scale;
    if (pixels.width <= 0 || pixels.height <= 0) return;
    if (pixels != size_) {
        if (!makeBuffers(pixels)) return;
        whole = true;
    }
    // The scale is pending surface state: it takes effect with the commit in send(), together with
    // the buffer it belongs to.
    if (scale != scale_) {
        wl_surface_set_buffer_scale(surface_, scale);
        scale_ = scale;
    }
    Buffer* buffer = freeBuffer();
    if (buffer == nullptr) return;

    const PixelRect picture = pictureRect(size_);
    const PixelSize pictureSize{picture.width, picture.height};
    if (picture.width > 0 && (!scaler_ || scaler_->size() != pictureSize)) {
        scaler_ = std::make_unique<SharpScaler>(pictureSize);
    }
    Band change{whole};
    // Turns frame rows into window rows: with the picture starting at row 60, scaled rows 10 to 20
    // become 70 to 80.
    if (!whole && scaler_) {
        const SharpScaler::Rows rows = scaler_->rowsShowing(changed.first, changed.end);
        change = Band{false, picture.y + rows.first, picture.y + rows.end};
    }
    // The band to draw can be larger than `change`, as this buffer missed what went into the other
    // one.
    const Band todo = rows_.draw(static_cast<std::size_t>(buffer - buffers_.data()), change);
    if (todo.whole)
        std::memset(buffer->pixels, 0,
                    static_cast<std::size_t>(size_.width) * size_.height * bytesPerPixel);
    if (scaler_ && picture.width > 0 && !todo.empty()) {
        SharpScaler::Rows rows{0, picture.height};
        if (!todo.whole) {
            // Back to rows of the picture, cut to its height, since the scaler counts from the
            // picture's top: 70 to 80 become 10 to 20 again.
            rows = {std::max(0, todo.first - picture.y),
                    std::min(picture.height, todo.end - picture.y)};
        }
        if (rows.end > rows.first) {
            scaler_->scaleRows(frame.rgb, buffer->pixels + picture.y * size_.width + picture.x,
                               size_.width, rows);
        }
    }
    // A second draw into the same buffer before send() adds to its damage; another buffer starts
    // from none.
    if (drawn_ != buffer) damage_ = Band{};
    damage_.add(change);
    drawn_ = buffer;
}

void WaylandPresenter::send() {
    if (drawn_ == nullptr) return;
    wl_surface_attach(surface_, drawn_->buffer, 0, 0);
    if (damage_.whole) {
        // Damage is given in buffer pixels, the unit of size_ and the bands, so the scale does not
        // enter.
        wl_surface_damage_buffer(surface_, 0, 0, size_.width, size_.height);
    } else if (!damage_.empty()) {
        wl_surface_damage_buffer(surface_, 0, damage_.first, size_.width,
                                 damage_.end - damage_.first);
    }
    wl_surface_commit(surface_);
    drawn_->held = true;
    drawn_ = nullptr;
    damage_ = Band{};
    wl_display_flush(display_);
}

}  // namespace title1
