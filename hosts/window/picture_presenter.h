// What the window's CPU path draws the picture through when it puts pixels into the window
// system's own buffers itself (x11_presenter.h, wayland_presenter.h) rather than through SDL's
// window surface. At most one picture is on its way at a time; a frame that comes due while it
// is (a slow link, a compositor holding every buffer) is not drawn, and the next one drawn
// carries its rows too.
#pragma once

#include "hosts/window/shown_frame.h"
#include "platform/frame.h"

struct SDL_SysWMmsg;

namespace title1 {

class PicturePresenter {
  public:
    virtual ~PicturePresenter() = default;
    // Whether the picture before is still on its way: nothing can be drawn or sent yet.
    virtual bool busy() = 0;
    // Draws the source rows `changed` of `frame`, or the whole window, letterbox included,
    // when `whole` (or when the window's size changed since the last draw). Only when not busy.
    virtual void draw(const Frame& frame, ShownFrame::Rows changed, bool whole) = 0;
    // Sends what was drawn since the last send. Only when not busy.
    virtual void send() = 0;
    // An SDL_SYSWMEVENT's message, for a presenter that follows the window system's events.
    virtual void noteSystemMessage(const SDL_SysWMmsg* /*message*/) {}
};

}  // namespace title1
