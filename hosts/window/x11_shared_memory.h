// The X server's MIT-SHM images, in memory this process shares with the server: made, attached,
// and the check that the server really reaches them (x11_presenter.h puts its pictures there).
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

namespace title1 {

// A segment of this process's, made and attached for `image` (whose data it becomes); removed
// from the system once the server has attached it, so that it goes when both sides let go of it,
// however the process ends. False, with nothing left attached, where the server cannot attach it.
bool attachSegment(Display* display, XImage* image, XShmSegmentInfo& segment);

// Whether the server sees this process's shared memory as this process does (false for a
// remote server, or one in another IPC namespace, where the same segment number may name
// someone else's segment).
bool serverSharesMemory(Display* display, Window window, Visual* visual, int depth);

}  // namespace title1
