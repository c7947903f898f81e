// The picture drawn straight into an X11 window, for when no graphics processor draws it: the
// CPU scaler's rows go into an image in the window's own visual, which the X server copies into
// the window (through shared memory where the server can reach it, else over the connection).
//
// Every visual: TrueColor at 15/16, 24 and 30 bits (only what changed scaled and converted: the
// changed rows, and in them the spans of columns that changed, each sent as a rectangle of its
// own), and 8-bit PseudoColor, where the window gets a colormap of its own whose cells hold the
// frame's colours (colour_cells.h) and the picture is scaled by nearest neighbour, so that it
// holds only those colours (the changed rows drawn whole).
//
// The images go to the server on a connection of their own, and at most one picture is on its
// way at a time. In shared memory the put is a small request sent without waiting, and the
// server's completion event says it has read the image (the window's thread only looks for the
// event, never blocks on it). Over the connection (a remote X server, no shared memory) the
// image itself travels, which on a slow link must not hold up the show: a thread of its own
// sends it, the server's answer to XSync saying it is done. While a picture is on its way the
// frames that come due are dropped, and the next picture sent is the newest, with every row
// that changed since the last one sent.
//
// The window's size is what the server last said it is (ConfigureNotify), never one that was
// only asked for.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "hosts/window/colour_cells.h"
#include "hosts/window/damaged_rects.h"
#include "hosts/window/picture_presenter.h"
#include "hosts/window/pixel_layout.h"
#include "hosts/window/sharp_scaler.h"
#include "hosts/window/shown_frame.h"
#include "hosts/window/window_geometry.h"
#include "platform/frame.h"

struct SDL_Window;
struct SDL_SysWMmsg;

namespace title1 {

class X11Presenter final : public PicturePresenter {
  public:
    // The visual the window is to have: the X screen's default one, where no graphics
    // processor may draw (`gpuMayDraw` false) or the default is not TrueColor (which OpenGL
    // cannot draw in either). SDL would otherwise pick a DirectColor or TrueColor one where
    // there is one: on an 8-bit screen a 3-3-2 one of eight levels of red instead of the
    // screen's 256 colour cells. nullopt where SDL's choice stands, or without a display.
    static std::optional<unsigned long> visualToAskFor(bool gpuMayDraw);
    // nullptr when `window` is not an X11 window or its visual cannot be drawn in.
    static std::unique_ptr<X11Presenter> open(SDL_Window* window);
    // Waits for the picture on its way, if any.
    ~X11Presenter() override;
    X11Presenter(const X11Presenter&) = delete;
    X11Presenter& operator=(const X11Presenter&) = delete;

    bool busy() override;
    void draw(const Frame& frame, ShownFrame::Rows changed, bool whole) override;
    void send() override;
    // A ConfigureNotify gives the window's size.
    void noteSystemMessage(const SDL_SysWMmsg* message) override;

    bool sharedMemory() const { return shared_; }

  private:
    struct Connection;  // the X connection and what lives on it
    explicit X11Presenter(std::unique_ptr<Connection> connection);
    bool makeImage(PixelSize size);
    void destroyImage();
    void drawTrueColour(const Frame& frame, PixelRect picture, SharpScaler::Rows rows,
                        SharpScaler::Columns columns);
    void drawCells(const Frame& frame, PixelRect picture, SharpScaler::Rows rows, bool whole);
    void takeCellsToStore(std::vector<std::pair<std::uint8_t, std::uint32_t>>& into);
    void putShared();
    void handToSender();
    void run();

    std::unique_ptr<Connection> x_;
    PixelSize windowSize_;  // as the server last said
    PixelSize imageSize_;
    bool shared_ = false;  // the image is in shared memory
    std::unique_ptr<SharpScaler> scaler_;
    std::optional<PixelConverter> converter_;  // TrueColor other than the scaler's own layout
    std::vector<std::uint32_t> rowPixels_;     // a blended row, before conversion
    std::vector<std::uint32_t> drawnRgb_;      // TrueColor: the frame's pixels the image shows
    std::optional<ColourCells> cells_;         // PseudoColor
    std::vector<std::uint32_t> colours_;       // the frame's pixels and black, for cells_
    std::vector<std::uint8_t> cellOfPixel_;    // what cells_ made of them
    std::vector<int> sourceColumn_;            // PseudoColor: each output column's source column
    std::array<std::optional<std::uint32_t>, ColourCells::cellCount> cellsToStore_{};
    DamagedRects dirty_;              // drawn since the last send
    bool sharedPutOnItsWay_ = false;  // until the server's completion event comes
    int checksWithoutCompletion_ = 0;
    static constexpr int checksBeforeSync = 64;  // two a frame: about half a second
    std::vector<std::pair<std::uint8_t, std::uint32_t>> cellsNow_;  // stored with a shared put

    // Between this thread and the one that sends over the connection, started at its first
    // picture.
    std::mutex mutex_;
    std::condition_variable wake_;
    bool jobWaiting_ = false;
    bool stopping_ = false;
    std::atomic<bool> busy_{false};
    DamagedRects jobRects_;
    std::vector<std::pair<std::uint8_t, std::uint32_t>> jobCells_;
    std::thread sender_;
};

}  // namespace title1
