// The LZW compression of a GIF image's indices: codes from minCodeSize + 1 bits wide up to
// 12, packed least significant bit first; a clear code first and whenever all 4096 codes are
// taken, an end code last.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace title1 {

class LzwCompressor {
  public:
    LzwCompressor();

    // Replaces out with the compressed indices (no sub-block framing). Every index must be
    // below 2^minCodeSize; minCodeSize is 2 to 8. Gives up, returning false, once out would
    // reach sizeLimit bytes: a candidate that can no longer be the smallest.
    bool compress(std::span<const std::uint8_t> indices, int minCodeSize,
                  std::vector<std::uint8_t>& out, std::size_t sizeLimit = SIZE_MAX);

  private:
    // The code of each string (code << minCodeSize | index), 0 where there is none yet: no
    // string has code 0, a single index. The entries set are listed, so that clearing the
    // table costs as many stores as codes were made.
    std::vector<std::uint16_t> next_;
    std::vector<std::uint32_t> used_;
};

}  // namespace title1
