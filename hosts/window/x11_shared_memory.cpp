#include "hosts/window/x11_shared_memory.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <atomic>
#include <cstdint>

namespace title1 {
namespace {

// Errors while the shared memory is tried on a connection: the server cannot reach this
// process's memory (a remote server, or another IPC namespace). Xlib's error handler is one for
// the process, so it is put in place only for those requests, which the server has answered
// when this returns.
std::atomic<Display*> tryingOn{nullptr};
std::atomic<bool> tryFailed{false};
XErrorHandler handlerBeforeTry = nullptr;

int onTryError(Display* display, XErrorEvent* error) {
    if (display == tryingOn.load()) {
        tryFailed.store(true);
        return 0;
    }
    return handlerBeforeTry != nullptr ? handlerBeforeTry(display, error) : 0;
}

template <typename Requests>
bool withoutErrors(Display* display, Requests requests) {
    tryingOn.store(display);
    tryFailed.store(false);
    handlerBeforeTry = XSetErrorHandler(onTryError);
    requests();
    XSync(display, False);
    XSetErrorHandler(handlerBeforeTry);
    tryingOn.store(nullptr);
    return !tryFailed.load();
}

}  // namespace

bool attachSegment(Display* display, XImage* image, XShmSegmentInfo& segment) {
    const std::size_t bytes = static_cast<std::size_t>(image->bytes_per_line) * image->height;
    segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segment.shmid < 0) return false;
    void* memory = shmat(segment.shmid, nullptr, 0);
    if (reinterpret_cast<std::intptr_t>(memory) == -1) {  // shmat's failure
        shmctl(segment.shmid, IPC_RMID, nullptr);
        return false;
    }
    segment.shmaddr = image->data = static_cast<char*>(memory);
    segment.readOnly = False;
    const bool attached = withoutErrors(display, [&] { XShmAttach(display, &segment); });
    shmctl(segment.shmid, IPC_RMID, nullptr);  // once the server has it, if it could
    if (attached) return true;
    shmdt(memory);
    image->data = nullptr;
    return false;
}

// In another IPC namespace the same segment number may name someone else's segment, which
// attaches without an error; so a pixel the server writes into a segment of ours must come back.
bool serverSharesMemory(Display* display, Window window, Visual* visual, int depth) {
    XShmSegmentInfo segment{};
    XImage* image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr,
                                    &segment, 1, 1);
    if (image == nullptr) return false;
    bool shared = false;
    if (attachSegment(display, image, segment)) {
        const unsigned long planes = depth >= 32 ? ~0ul : (1ul << depth) - 1;
        const unsigned long probe = 0x5A5A5A5Aul & planes;
        XPutPixel(image, 0, 0, ~probe & planes);
        const Pixmap pixmap = XCreatePixmap(display, window, 1, 1, static_cast<unsigned>(depth));
        GC gc = XCreateGC(display, pixmap, 0, nullptr);
        XSetForeground(display, gc, probe);
        XFillRectangle(display, pixmap, gc, 0, 0, 1, 1);
        shared =
            withoutErrors(display, [&] { XShmGetImage(display, pixmap, image, 0, 0, AllPlanes); });
        shared = shared && (XGetPixel(image, 0, 0) & planes) == probe;
        XFreeGC(display, gc);
        XFreePixmap(display, pixmap);
        XShmDetach(display, &segment);
        XSync(display, False);
        shmdt(segment.shmaddr);
        image->data = nullptr;
    }
    XDestroyImage(image);
    return shared;
}

}  // namespace title1
