/*
 * Draws frames into an XImage the size of the window and sends the changed rectangles over an X
 * connection of its own. draw() scales the changed rows into the image and gathers rectangles in
 * dirty_; send() puts them through shared memory on the calling thread, or with XPutImage on a
 * sender thread. While busy() is true the image may still be read, so draw() and send() must wait
 * until it is false. On a PseudoColor visual the pixels are colormap cells, whose colours are
 * stored before the put that needs them.
 */
#include "hosts/window/x11_presenter.h"

#include "hosts/window/display_loss.h"

#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "hosts/window/changed_columns.h"
#include "hosts/window/x11_fullscreen.h"
#include "hosts/window/x11_shared_memory.h"

namespace title1 {

// Owns the display connection, the graphics context and the colormap; the window belongs to SDL
// and is never destroyed here. The image is not released by the destructor: destroyImage() must
// have run while the display is still open.
struct X11Presenter::Connection {
    Display* display = nullptr;
    Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    int bitsPerPixel = 0;
    GC gc = nullptr;
    Colormap colormap = 0;  // ours, on PseudoColor
    bool sharedMemoryWorks = false;
    int completionEvent = 0;  // the event type of a shared put's completion
    XImage* image = nullptr;
    XShmSegmentInfo segment{};

    // Copes with a connection set up only in part, as when open() gives up early: what was not
    // made is still null or 0. The watch is taken off before the display closes, so that it never
    // refers to a closed one.
    ~Connection() {
        if (gc != nullptr) XFreeGC(display, gc);
        if (colormap != 0) XFreeColormap(display, colormap);
        if (display == nullptr) return;
        watchX11SideConnection(nullptr);
        XCloseDisplay(display);
    }
};

namespace {

constexpr int blackCellIndex = screenWidth * screenHeight;  // the extra pixel of colours_

// The colormap cells a picture needs, stored before it is put.
void storeCells(Display* display, Colormap colormap,
                const std::vector<std::pair<std::uint8_t, std::uint32_t>>& cells) {
    // Leaves here on TrueColor, where no cells are ever gathered and the colormap is 0.
    if (cells.empty()) return;
    std::array<XColor, ColourCells::cellCount> colours{};
    std::size_t count = 0;
    for (const auto& [cell, rgb] : cells) {
        XColor& colour = colours[count++];
        colour.pixel = cell;
        // Spreads 8 bits over X's 16: 80h becomes 8080h and FFh becomes FFFFh, so full intensity
        // stays full.
        colour.red = static_cast<unsigned short>(((rgb >> 16) & 0xFF) * 257);
        colour.green = static_cast<unsigned short>(((rgb >> 8) & 0xFF) * 257);
        colour.blue = static_cast<unsigned short>((rgb & 0xFF) * 257);
        colour.flags = DoRed | DoGreen | DoBlue;
    }
    XStoreColors(display, colormap, colours.data(), static_cast<int>(count));
}

// The storage size of a pixel, which can exceed its depth: depth 24 is commonly kept in 32 bits.
// Gives 0 when the server lists no format for the depth.
int bitsPerPixelOf(Display* display, int depth) {
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    int bits = 0;
    for (int i = 0; i < count; ++i) {
        if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
    }
    if (formats != nullptr) XFree(formats);
    return bits;
}

}  // namespace

// Looks at the default visual over a short-lived connection. The id is taken before XCloseDisplay,
// which frees the Visual; as a plain number it still holds on another connection to the same
// server.
std::optional<unsigned long> X11Presenter::visualToAskFor(bool gpuMayDraw) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return std::nullopt;
    Visual* visual = DefaultVisual(display, DefaultScreen(display));
    const bool trueColour = visual->c_class == TrueColor;
    const unsigned long id = XVisualIDFromVisual(visual);
    XCloseDisplay(display);
    if (gpuMayDraw && trueColour) return std::nullopt;
    return id;
}

// Returns nullptr when the window is not X11's, the second connection fails, the pixel format is
// not one handled here, or no image can be made. What was set up by then is released by the
// destructors of Connection and X11Presenter.
std::unique_ptr<X11Presenter> X11Presenter::open(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    auto x = std::make_unique<Connection>();
    // A connection of its own, so that the thread that sends never shares SDL's.
    x->display = XOpenDisplay(DisplayString(info.info.x11.display));
    if (x->display == nullptr) return nullptr;
    // Its loss is the window's: the show ends the ordinary way, not at once on this thread.
    watchX11SideConnection(x->display);
    x->window = info.info.x11.window;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x->display, x->window, &attributes) == 0) return nullptr;
    x->visual = attributes.visual;
    x->depth = attributes.depth;
    x->bitsPerPixel = bitsPerPixelOf(x->display, x->depth);

    std::unique_ptr<X11Presenter> self;
    const bool pseudoColour =
        x->visual->c_class == PseudoColor && x->depth == 8 && x->bitsPerPixel == 8;
    std::optional<PixelLayout> layout;
    // A DirectColor visual's colormaps hold SDL's linear ramps: its pixels are TrueColor's.
    if (x->visual->c_class == TrueColor || x->visual->c_class == DirectColor) {
        layout = trueColourLayout(x->bitsPerPixel, static_cast<std::uint32_t>(x->visual->red_mask),
                                  static_cast<std::uint32_t>(x->visual->green_mask),
                                  static_cast<std::uint32_t>(x->visual->blue_mask),
                                  ImageByteOrder(x->display) == MSBFirst);
    }
    if (!pseudoColour && !layout) return nullptr;
    if (pseudoColour) {
        // Every cell writable, the picture's colours stored as they come. A window manager
        // installs it while the window has the focus; with none, it is installed here.
        x->colormap = XCreateColormap(x->display, x->window, x->visual, AllocAll);
        XSetWindowColormap(x->display, x->window, x->colormap);
        if (!x11WindowManagerRuns(x->display)) XInstallColormap(x->display, x->colormap);
    }
    x->gc = XCreateGC(x->display, x->window, 0, nullptr);
    // The extension being present is not enough: a server on another machine may offer it and
    // still be unable to reach this process's memory.
    x->sharedMemoryWorks = XShmQueryExtension(x->display) == True &&
                           serverSharesMemory(x->display, x->window, x->visual, x->depth);
    // The server hands out extension event numbers at run time, so the completion's type is known
    // only as an offset from the extension's base.
    if (x->sharedMemoryWorks) x->completionEvent = XShmGetEventBase(x->display) + ShmCompletion;
    const PixelSize size{attributes.width, attributes.height};

    // The connection moves into the presenter, so x is null from here on.
    self.reset(new X11Presenter(std::move(x)));
    self->windowSize_ = size;
    // Without a converter the scaler's pixels are already in the image's format, and
    // drawTrueColour() lets it write straight into the image.
    if (layout && !layout->isRgb888()) self->converter_.emplace(*layout);
    if (layout) self->drawnRgb_.assign(screenWidth * screenHeight, 0);
    if (pseudoColour) {
        self->cells_.emplace();
        self->colours_.assign(blackCellIndex + 1, 0);
        self->cellOfPixel_.assign(blackCellIndex + 1, 0);
    }
    if (!self->makeImage(size)) return nullptr;
    return self;
}

X11Presenter::X11Presenter(std::unique_ptr<Connection> connection) : x_(std::move(connection)) {}

// Stops the sender before the image and the connection go, as it uses both.
X11Presenter::~X11Presenter() {
    if (sender_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            // Set under the mutex so that run() cannot miss it between testing its condition and
            // going to sleep. A job already handed over is still sent first, so join() can last as
            // long as that put.
            stopping_ = true;
        }
        wake_.notify_one();
        sender_.join();
    }
    destroyImage();  // after a shared put on its way, which the server reads first
}

// Must be asked again until it returns false: on the shared path it is this call itself that picks
// up the completion.
bool X11Presenter::busy() {
    if (sharedPutOnItsWay_) {
        // Read without waiting; only this connection's own puts send it one.
        XEvent completion;
        if (XCheckTypedEvent(x_->display, x_->completionEvent, &completion) == True) {
            sharedPutOnItsWay_ = false;
        } else if (++checksWithoutCompletion_ >= checksBeforeSync) {
            // A put the server refused (its error went to the error handler) is never
            // completed: after a while the answer to XSync is the fence instead.
            XSync(x_->display, False);
            sharedPutOnItsWay_ = false;
        }
        if (sharedPutOnItsWay_) return true;
    }
    // Covers the other path, where the sender thread clears the flag after its XSync.
    return busy_.load(std::memory_order_acquire);
}

// Replaces the image with one of the given size, in shared memory if that works, else in ordinary
// memory.
bool X11Presenter::makeImage(PixelSize size) {
    destroyImage();
    // X has no images of zero size, so an empty window gets one pixel. imageSize_ still records
    // the size asked for, so that draw() finds it equal to windowSize_ and does not build a new
    // image for every frame.
    const auto width = static_cast<unsigned>(std::max(size.width, 1));
    const auto height = static_cast<unsigned>(std::max(size.height, 1));
    Display* display = x_->display;
    if (x_->sharedMemoryWorks) {
        XShmSegmentInfo& segment = x_->segment;
        segment = {};
        XImage* image = XShmCreateImage(display, x_->visual, static_cast<unsigned>(x_->depth),
                                        ZPixmap, nullptr, &segment, width, height);
        if (image != nullptr) {
            if (attachSegment(display, image, segment)) {
                x_->image = image;
                shared_ = true;
                imageSize_ = size;
                return true;
            }
            XDestroyImage(image);
        }
        // The server cannot reach this process's memory: never asked again.
        x_->sharedMemoryWorks = false;
    }
    // Rows are padded to 32 bits and Xlib works out their length: at 8 bits per pixel a width of
    // 641 takes 644 bytes. Row addresses must therefore come from bytes_per_line, never from the
    // width.
    XImage* image = XCreateImage(display, x_->visual, static_cast<unsigned>(x_->depth), ZPixmap, 0,
                                 nullptr, width, height, 32, 0);
    if (image == nullptr) return false;
    // From calloc because XDestroyImage releases the data with free; the zeros make the image
    // start out cleared.
    image->data = static_cast<char*>(
        std::calloc(static_cast<std::size_t>(image->bytes_per_line) * image->height, 1));
    if (image->data == nullptr) {
        XDestroyImage(image);
        return false;
    }
    x_->image = image;
    shared_ = false;
    imageSize_ = size;
    return true;
}

void X11Presenter::destroyImage() {
    XImage* image = x_->image;
    if (image == nullptr) return;
    if (shared_) {
        XShmDetach(x_->display, &x_->segment);
        // Waits until the server has carried out the puts before the detach, and the detach
        // itself, so that the memory is not unmapped here while it is being read. False keeps
        // queued events, among them a completion that busy() has yet to take.
        XSync(x_->display, False);
        shmdt(x_->segment.shmaddr);
        image->data = nullptr;
    }
    XDestroyImage(image);  // frees the data of an image not in shared memory
    x_->image = nullptr;
}

// Only notes the new size; the image is rebuilt by the next draw(), so several resizes between two
// frames cost one rebuild.
void X11Presenter::noteSystemMessage(const SDL_SysWMmsg* message) {
    if (message == nullptr || message->subsystem != SDL_SYSWM_X11) return;
    const XEvent& event = message->msg.x11.event;
    if (event.type == ConfigureNotify && event.xconfigure.window == x_->window) {
        windowSize_ = {event.xconfigure.width, event.xconfigure.height};
    }
}

// Brings the image up to date with the frame; nothing reaches the window before send(). A new
// image holds no earlier picture, so a change of size turns a partial draw into a whole one.
void X11Presenter::draw(const Frame& frame, ShownFrame::Rows changed, bool whole) {
    if (windowSize_ != imageSize_) {
        if (!makeImage(windowSize_)) return;
        whole = true;
    }
    XImage* image = x_->image;
    const PixelRect picture = pictureRect(imageSize_);
    if (whole) {
        // Black: pixel 0 on TrueColor; on PseudoColor the cell the frame's colours give black,
        // filled in by drawCells.
        std::memset(image->data, 0,
                    static_cast<std::size_t>(image->bytes_per_line) * image->height);
        dirty_.add({0, 0, imageSize_.width, imageSize_.height});
    }
    // No room for a picture: the cleared image is still marked dirty and gets sent.
    if (picture.width == 0) return;
    const PixelSize size{picture.width, picture.height};
    if (!scaler_ || scaler_->size() != size) scaler_ = std::make_unique<SharpScaler>(size);
    SharpScaler::Rows rows{0, size.height};
    // The changed rows are the frame's; these are the picture's rows that show them.
    if (!whole) rows = scaler_->rowsShowing(changed.first, changed.end);
    if (cells_) {
        if (whole || rows.end > rows.first) drawCells(frame, picture, rows, whole);
        if (rows.end > rows.first) {
            dirty_.add({picture.x, picture.y + rows.first, picture.width, rows.end - rows.first});
        }
        return;
    }
    // Within those rows, only the columns that differ from the picture the image holds.
    ColumnSpans source;
    if (whole) {
        source.spans[source.count++] = {0, screenWidth};
    } else {
        source = changedColumns(frame.rgb, drawnRgb_, changed);
    }
    const ShownFrame::Rows taken = whole ? ShownFrame::Rows{0, screenHeight} : changed;
    // Has to follow changedColumns(), which compares the frame with the old contents; copied
    // earlier, no column would differ.
    std::copy(frame.rgb.begin() + taken.first * screenWidth,
              frame.rgb.begin() + taken.end * screenWidth,
              drawnRgb_.begin() + taken.first * screenWidth);
    if (rows.end <= rows.first) return;
    for (const SourceColumns& span : source.all()) {
        const SharpScaler::Columns columns = scaler_->columnsShowing(span.first, span.end);
        if (columns.end <= columns.first) continue;
        drawTrueColour(frame, picture, rows, columns);
        dirty_.add({picture.x + columns.first, picture.y + rows.first, columns.end - columns.first,
                    rows.end - rows.first});
    }
}

// Writes one block of the picture, given in the picture's own coordinates; topLeft adds the
// picture's offset within the window.
void X11Presenter::drawTrueColour(const Frame& frame, PixelRect picture, SharpScaler::Rows rows,
                                  SharpScaler::Columns columns) {
    XImage* image = x_->image;
    const int bytesPerPixel = image->bits_per_pixel / 8;
    auto* topLeft = reinterpret_cast<std::uint8_t*>(image->data) +
                    static_cast<std::ptrdiff_t>(picture.y) * image->bytes_per_line +
                    static_cast<std::ptrdiff_t>(picture.x) * bytesPerPixel;
    if (!converter_) {
        // The stride is passed in pixels, hence the division by the 4 bytes of each.
        scaler_->scaleArea(frame.rgb, reinterpret_cast<std::uint32_t*>(topLeft),
                           image->bytes_per_line / 4, rows, columns);
        return;
    }
    // Each row converted as the scaler gives it, straight into the image.
    const auto count = static_cast<std::size_t>(columns.end - columns.first);
    rowPixels_.resize(count);
    scaler_->beginRows();
    for (int y = rows.first; y < rows.end; ++y) {
        const std::uint32_t* pixels = scaler_->row(frame.rgb, y, columns, rowPixels_.data());
        converter_->convert({pixels, count},
                            topLeft + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line +
                                static_cast<std::ptrdiff_t>(columns.first) * bytesPerPixel);
    }
}

// Fills the image with cell numbers instead of colours. Cells are assigned over the whole frame
// even when few rows changed, since the rows left alone are shown through the same colormap; black
// is added as one more pixel, so that the borders get a cell too.
void X11Presenter::drawCells(const Frame& frame, PixelRect picture, SharpScaler::Rows rows,
                             bool whole) {
    // Nearest neighbour, so that the window shows the frame's own colours and no blend of them.
    const int firstRow = whole ? 0 : rows.first;
    const int endRow = whole ? picture.height : rows.end;
    std::copy(frame.rgb.begin(), frame.rgb.end(), colours_.begin());
    colours_[blackCellIndex] = 0;
    for (const ColourCells::Store& store : cells_->assign(colours_, cellOfPixel_)) {
        // Kept by cell, so if several draws come before a send, only the last colour of a cell is
        // sent.
        cellsToStore_[store.cell] = store.rgb;
    }
    XImage* image = x_->image;
    auto* data = reinterpret_cast<std::uint8_t*>(image->data);
    if (whole) {
        std::memset(data, cellOfPixel_[blackCellIndex],
                    static_cast<std::size_t>(image->bytes_per_line) * image->height);
    }
    // Worked out again only when the picture's width changes. In a picture three times as wide as
    // the frame, x 0 to 2 give column 0 and x 3 gives column 1; the last x still falls inside the
    // frame.
    if (sourceColumn_.size() != static_cast<std::size_t>(picture.width)) {
        sourceColumn_.resize(static_cast<std::size_t>(picture.width));
        for (int x = 0; x < picture.width; ++x) {
            sourceColumn_[static_cast<std::size_t>(x)] = x * screenWidth / picture.width;
        }
    }
    for (int y = firstRow; y < endRow; ++y) {
        const int sourceRow = y * screenHeight / picture.height;
        const std::uint8_t* source = cellOfPixel_.data() + sourceRow * screenWidth;
        std::uint8_t* out =
            data + static_cast<std::ptrdiff_t>(picture.y + y) * image->bytes_per_line + picture.x;
        for (int x = 0; x < picture.width; ++x)
            out[x] = source[sourceColumn_[static_cast<std::size_t>(x)]];
    }
}

// Moves the pending colours out, so that each is sent once. A cell appears at most once in the
// list, which keeps it within the fixed array of storeCells().
void X11Presenter::takeCellsToStore(std::vector<std::pair<std::uint8_t, std::uint32_t>>& into) {
    into.clear();
    for (std::size_t cell = 0; cell < cellsToStore_.size(); ++cell) {
        if (!cellsToStore_[cell]) continue;
        into.emplace_back(static_cast<std::uint8_t>(cell), *cellsToStore_[cell]);
        cellsToStore_[cell].reset();
    }
}

// Call it only while busy() is false: it hands the image to the server or to the sender thread,
// and the caller must not draw again until busy() has turned false.
void X11Presenter::send() {
    if (dirty_.empty() || x_->image == nullptr) return;
    if (shared_) {
        putShared();
    } else {
        handToSender();
    }
    dirty_.clear();
}

void X11Presenter::putShared() {
    Display* display = x_->display;
    // Colours go first on the same connection, so the server has them before the pixels that use
    // them.
    takeCellsToStore(cellsNow_);
    storeCells(display, x_->colormap, cellsNow_);
    // The server reads them in order: the last one's completion is the whole picture's.
    const auto rects = dirty_.all();
    for (const PixelRect& rect : rects) {
        // Only the last rectangle asks for a completion event: of three, the first two pass False
        // and the third True. One event then answers for the one flag that busy() watches.
        XShmPutImage(display, x_->window, x_->gc, x_->image, rect.x, rect.y, rect.x, rect.y,
                     static_cast<unsigned>(rect.width), static_cast<unsigned>(rect.height),
                     &rect == &rects.back() ? True : False);
    }
    XFlush(display);
    sharedPutOnItsWay_ = true;
    checksWithoutCompletion_ = 0;
}

// Passes the job on by copy, since send() clears dirty_ straight afterwards. The thread starts
// with the first such job, so a presenter that stays on shared memory has none.
void X11Presenter::handToSender() {
    if (!sender_.joinable()) sender_ = std::thread([this] { run(); });
    {
        std::lock_guard lock(mutex_);
        jobRects_ = dirty_;
        takeCellsToStore(jobCells_);
        jobWaiting_ = true;
        // Raised before the lock is released, so the caller cannot see false between handing over
        // the job and the thread taking it.
        busy_.store(true, std::memory_order_release);
    }
    wake_.notify_one();
}

// The sender's loop: it holds the mutex only to take a job and to report it done, so that a slow
// connection holds up this thread and not the one that draws.
void X11Presenter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return jobWaiting_ || stopping_; });
        if (!jobWaiting_) return;  // stopping, nothing on its way
        jobWaiting_ = false;
        lock.unlock();
        // What this thread reads is left alone by the other one until busy_ is false again.
        Display* display = x_->display;
        storeCells(display, x_->colormap, jobCells_);
        for (const PixelRect& rect : jobRects_.all()) {
            XPutImage(display, x_->window, x_->gc, x_->image, rect.x, rect.y, rect.x, rect.y,
                      static_cast<unsigned>(rect.width), static_cast<unsigned>(rect.height));
        }
        // The fence: the server has done it all, so the image is free to draw in again.
        XSync(display, False);
        lock.lock();
        // Pairs with the acquire in busy(): whoever reads false there knows that this thread's
        // reads of the image, the rectangles and the cells are over.
        busy_.store(false, std::memory_order_release);
    }
}

}  // namespace title1
