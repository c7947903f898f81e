/*
 * Sorts a key press by scancode and modifier bits: the window's own keys are ruled out first, the
 * rest looked up as PC keys.
 */
#include "hosts/window/sdl_keys.h"

#include <SDL.h>

namespace title1 {

HostModifiers hostModifiersFromSdl(std::uint16_t sdlMod) {
    HostModifiers mods;
    mods.leftShift = (sdlMod & KMOD_LSHIFT) != 0;
    mods.rightShift = (sdlMod & KMOD_RSHIFT) != 0;
    // Either side's key sets ctrl or alt: each mask holds both the left and right bits.
    mods.ctrl = (sdlMod & KMOD_CTRL) != 0;
    mods.alt = (sdlMod & KMOD_ALT) != 0;
    mods.numLock = (sdlMod & KMOD_NUM) != 0;
    mods.capsLock = (sdlMod & KMOD_CAPS) != 0;
    return mods;
}

bool togglesFullscreen(int sdlScancode, std::uint16_t sdlMod) {
    if (sdlScancode == SDL_SCANCODE_F11) return true;
    const bool enter = sdlScancode == SDL_SCANCODE_RETURN || sdlScancode == SDL_SCANCODE_KP_ENTER;
    // Enter without Alt gives false, so pcPressFromSdl goes on to look it up.
    return enter && (sdlMod & KMOD_ALT) != 0;
}

bool savesScreenshot(int sdlScancode) {
    return sdlScancode == SDL_SCANCODE_F12;
}

std::optional<KeyPress> pcPressFromSdl(int sdlScancode, std::uint16_t sdlMod) {
    if (togglesFullscreen(sdlScancode, sdlMod) || savesScreenshot(sdlScancode)) return std::nullopt;
    // SDL numbers its scancodes by USB keyboard usage, so no conversion is needed.
    const PcKey* key = pcKeyForUsage(sdlScancode);
    if (key == nullptr) return std::nullopt;
    return toKeyPress(*key, hostModifiersFromSdl(sdlMod));
}

}  // namespace title1
