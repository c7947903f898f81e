// What a key-down event of the window means to the show: a press for the virtual PC, the
// window's own fullscreen toggle (F11, Alt+Enter) or screenshot key (F12), or nothing (a key the PC
// keyboard lacks). A pure function of the event's SDL scancode and modifier state, which SDL has
// already updated for the key itself, so that Num Lock and Caps Lock read as the lock state after
// the press.
#pragma once

#include <cstdint>
#include <optional>

#include "hosts/live/pc_keys.h"

namespace title1 {

// The shift-state byte's inputs from SDL's keysym.mod.
HostModifiers hostModifiersFromSdl(std::uint16_t sdlMod);

// F11, or Enter with Alt: the window toggles fullscreen and the PC never sees the key.
bool togglesFullscreen(int sdlScancode, std::uint16_t sdlMod);

// F12: the window saves the frame on screen and the PC never sees the key.
bool savesScreenshot(int sdlScancode);

// The press the virtual PC gets, if the key is one of the PC keyboard's and none of the
// window's own.
std::optional<KeyPress> pcPressFromSdl(int sdlScancode, std::uint16_t sdlMod);

}  // namespace title1
