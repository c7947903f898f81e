// The cost floor of playing in a window: the plainest SDL2 presenter of the show's own frames.
// It runs the same live loop as the window host (pacer, frame boundaries, --stats figures) but
// shows each frame the simplest way SDL offers: the changed rows blitted with SDL_BlitScaled
// (nearest neighbour) into the window's own pixels, those rows sent to the screen, and events
// drained with SDL_PollEvent once a frame. The window host's loop is measured against it.
//
//   window_floor [WIDTHxHEIGHT]   (default 960x720)
//
// Prints the run's figures as `title1-capture --window --stats` does, one JSON object.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "hosts/live/live_session.h"
#include "hosts/live/live_stats.h"
#include "hosts/live/wall_clock.h"

namespace {

using namespace title1;

class FloorScreen final : public LiveScreen {
  public:
    explicit FloorScreen(SDL_Window* window) : window_(window) {}

    bool present(const Frame& frame) override {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (surface == nullptr) return false;
        int first = 0;
        int end = screenHeight;
        if (shown_) {
            auto same = [&](int row) {
                return std::equal(frame.rgb.begin() + row * screenWidth,
                                  frame.rgb.begin() + (row + 1) * screenWidth,
                                  shown_->begin() + row * screenWidth);
            };
            while (first < end && same(first)) ++first;
            while (end > first && same(end - 1)) --end;
        }
        shown_ = frame.rgb;
        if (first == end) return true;
        // The largest 4:3 rectangle, centred.
        int width = surface->w;
        int height = width * 3 / 4;
        if (height > surface->h) {
            height = surface->h;
            width = height * 4 / 3;
        }
        const int x = (surface->w - width) / 2;
        const int y = (surface->h - height) / 2;
        SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<std::uint32_t*>(frame.rgb.data()), screenWidth, screenHeight, 32,
            screenWidth * 4, SDL_PIXELFORMAT_RGB888);
        SDL_Rect from{0, first, screenWidth, end - first};
        const int top = y + first * height / screenHeight;
        SDL_Rect to{x, top, width, y + end * height / screenHeight - top};
        SDL_BlitScaled(source, &from, surface, &to);
        SDL_FreeSurface(source);
        return SDL_UpdateWindowSurfaceRects(window_, &to, 1) == 0;
    }

    bool pumpEvents(std::vector<LivePress>&) override {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) ended_ = true;
        }
        return !ended_;
    }

  private:
    SDL_Window* window_;
    std::optional<decltype(Frame::rgb)> shown_;
    bool ended_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    int width = 960;
    int height = 720;
    if (argc > 1 && std::sscanf(argv[1], "%dx%d", &width, &height) != 2) {
        std::cerr << "usage: window_floor [WIDTHxHEIGHT]\n";
        return 2;
    }
    // The window system's own pixels (shared memory under X11), not an OpenGL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::cerr << "window_floor: " << SDL_GetError() << "\n";
        return 2;
    }
    SDL_Window* window = SDL_CreateWindow("window_floor", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, width, height, 0);
    if (window == nullptr) {
        std::cerr << "window_floor: " << SDL_GetError() << "\n";
        SDL_Quit();
        return 2;
    }
    FloorScreen screen(window);
    SteadyWallClock clock;
    const LiveRunResult result = playLive({}, screen, clock);
    SDL_DestroyWindow(window);
    SDL_Quit();
    std::cout << statsJson(result.stats) << "\n";
    return result.run.exitStatus;
}
