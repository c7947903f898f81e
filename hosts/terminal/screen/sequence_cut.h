// Where a picture's bytes may be cut short. A picture that the terminal has only partly taken
// when the show ends would leave it inside an escape sequence, a UTF-8 character or a sixel
// string, and whatever came next (the bytes that give the screen back) would be misread. The
// completion is what finishes the piece in progress, and no more: the rest of a control
// sequence, of a character, or a string terminator.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace title1 {

// The bytes to send after bytes[0, written) so that the terminal is back at plain text.
std::string completionAfter(std::string_view bytes, std::size_t written);

}  // namespace title1
