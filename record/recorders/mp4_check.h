// Whether a file is an MP4 an encoder finished, judged from its top level alone: a chain of
// boxes (a 32-bit big-endian size, a four-letter type; size 1 means a 64-bit size follows, size
// 0 that the box runs to the end of the file) that starts with 'ftyp', holds a 'moov' and an
// 'mdat', and whose sizes add up to the file's size exactly. A file cut short while it was
// written or rewritten (a full disk during ffmpeg's faststart pass), or bytes of any other kind,
// fail it. What is inside the boxes is not read.
#pragma once

#include <optional>
#include <string>

namespace title1 {

// Nothing for a well-formed file; otherwise what is wrong, in a few words ("the file is empty",
// "no 'moov' box", "the 'mdat' box at byte 48 runs past the end of the file").
std::optional<std::string> mp4Problem(const std::string& path);

}  // namespace title1
