/*
 * Checks the decisions about which display and renderer to use, each a function of plain
 * arguments: when a driver counts as no display, when Wayland is unreachable or would be SDL's
 * choice, when a GPU is worth trying, and which renderer names draw on the CPU. The environment's
 * values are passed in, so no test sets a variable or opens a window, and the tests share no
 * state. An unset value is nullopt, which is a separate case from an empty string.
 */
#include "hosts/window/video_driver.h"

#include <gtest/gtest.h>

namespace title1 {
namespace {

// The request is a comma-separated list, compared by whole names and without regard to case:
// "x11,dummy" asks for dummy, but "offscreenx" does not ask for offscreen. An empty request, or
// the empty entry after the comma in "x11,", asks for nothing.
TEST(VideoDriver, InvisibleDriversAreNoDisplayUnlessAskedFor) {
    struct Case {
        std::string_view chosen;
        std::optional<std::string_view> requested;
        bool noDisplay;
    };
    const Case cases[] = {
        {"x11", std::nullopt, false},
        {"wayland", std::nullopt, false},
        {"KMSDRM", std::nullopt, false},
        {"offscreen", std::nullopt, true},  // SDL's quiet fallback
        {"dummy", std::nullopt, true},
        {"offscreen", "offscreen", false},
        {"offscreen", "OFFSCREEN", false},
        {"dummy", "x11,dummy", false},
        {"offscreen", "x11,wayland", true},
        {"offscreen", "", true},
        {"offscreen", "offscreenx", true},
        {"dummy", "x11,", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isNoDisplayDriver(c.chosen, c.requested), c.noDisplay)
            << c.chosen << " / " << c.requested.value_or("(unset)");
    }
}

TEST(VideoDriver, WaylandNeedsARuntimeDirOrAnAbsoluteSocket) {
    using S = std::optional<std::string_view>;
    EXPECT_TRUE(waylandUnreachable(std::nullopt, std::nullopt));
    // An empty runtime folder counts as none, and "wayland-0" is a relative name that needs one.
    EXPECT_TRUE(waylandUnreachable(S(""), S("wayland-0")));
    EXPECT_FALSE(waylandUnreachable(S("/run/user/1000"), std::nullopt));
    EXPECT_FALSE(waylandUnreachable(std::nullopt, S("/run/user/1000/wayland-0")));
}

// Which display SDL would take, as the window of our own for Wayland must agree with it.
TEST(VideoDriver, WaylandWhereSdlWouldTakeIt) {
    using S = std::optional<std::string_view>;
    const S unset;
    struct Case {
        S videoDriver, x11Display, waylandDisplay, runtimeDir;
        bool wayland;
    };
    // With no driver requested, Wayland needs a named socket that can be reached and no X11
    // display, an empty display name counting as none. In the rows with a request the first name
    // decides, so "Wayland,x11" beats a set X11 display.
    const Case cases[] = {
        {unset, unset, S("wayland-1"), S("/run/user/1000"), true},
        {unset, S(""), S("wayland-1"), S("/run/user/1000"), true},
        {unset, unset, S("/run/user/1000/wayland-1"), unset, true},    // an absolute socket
        {unset, S(":0"), S("wayland-1"), S("/run/user/1000"), false},  // X11 wins
        {unset, unset, S("wayland-1"), unset, false},                  // unreachable
        {unset, unset, unset, S("/run/user/1000"), false},             // nothing named
        {unset, unset, S(""), S("/run/user/1000"), false},
        {S("wayland"), S(":0"), S("wayland-1"), S("/run/user/1000"), true},
        {S("Wayland,x11"), S(":0"), unset, S("/run/user/1000"), true},  // wayland-0
        {S("x11,wayland"), unset, S("wayland-1"), S("/run/user/1000"), false},
        {S("waylandx"), unset, S("wayland-1"), S("/run/user/1000"), false},
        {S("wayland"), unset, S("wayland-1"), unset, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sdlWouldTakeWayland(c.videoDriver, c.x11Display, c.waylandDisplay, c.runtimeDir),
                  c.wayland)
            << c.videoDriver.value_or("(unset)") << " / " << c.x11Display.value_or("(unset)")
            << " / " << c.waylandDisplay.value_or("(unset)");
    }
}

// OpenGL only where a GPU can draw for the window, or where the user named a renderer.
TEST(VideoDriver, GpuTriedWhereItCanRender) {
    struct Case {
        bool named;
        bool node;
        // No value means there is no answer from an X server; the node alone then decides.
        std::optional<bool> serverDirect;
        bool tried;
    };
    const Case cases[] = {
        {false, false, std::nullopt, false},  // no GPU at all
        {false, true, false, false},          // Xvfb on a machine with a GPU
        {false, true, true, true},            // an X server with DRI3
        {false, true, std::nullopt, true},    // Wayland with a GPU
        {false, false, true, false},         {true, false, false, true},  // SDL_RENDER_DRIVER
    };
    for (const Case& c : cases) {
        EXPECT_EQ(worthTryingGpu(c.named, c.node, c.serverDirect), c.tried)
            << c.named << c.node << c.serverDirect.value_or(false);
    }
}

TEST(VideoDriver, CpuRasterisersByName) {
    EXPECT_TRUE(isCpuRasteriser("llvmpipe (LLVM 15.0.6, 256 bits)"));
    EXPECT_TRUE(isCpuRasteriser("softpipe"));
    EXPECT_TRUE(isCpuRasteriser("Software Rasterizer"));
    EXPECT_FALSE(isCpuRasteriser("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"));
    // A hardware driver may name LLVM too, so that word alone must not mark a CPU renderer.
    EXPECT_FALSE(isCpuRasteriser("AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)"));
    EXPECT_FALSE(isCpuRasteriser(""));
}

}  // namespace
}  // namespace title1
