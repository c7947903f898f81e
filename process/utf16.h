// Text between UTF-8, which the programs use for every name and message, and UTF-16, in which
// Windows hands over the command line and takes file names. Pure and built everywhere.
//
// Both directions refuse what the other cannot hold (an unpaired surrogate, a malformed or
// overlong UTF-8 sequence, a code point past U+10FFFF) rather than replace it: a file name that
// came back changed would name another file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace title1 {

std::optional<std::string> utf8FromUtf16(std::u16string_view text);
std::optional<std::u16string> utf16FromUtf8(std::string_view text);

}  // namespace title1
