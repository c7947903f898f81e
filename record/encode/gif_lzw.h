// The LZW compression of a GIF image's indices: codes from minCodeSize + 1 bits wide up to
// 12, packed least significant bit first; a clear code first and whenever all 4096 codes are
// taken, an end code last.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace title1 {

class LzwCompressor {
  public:
    LzwCompressor();

    // Replaces out with the compressed indices (no sub-block framing). Every index must be
    // below 2^minCodeSize; minCodeSize is 2 to 8.
    void compress(std::span<const std::uint8_t> indices, int minCodeSize,
                  std::vector<std::uint8_t>& out);

  private:
    // The code of each string (code << minCodeSize | index), 0 where there is none yet: no
    // string has code 0, a single index. The entries set are listed, so that clearing the
    // table costs as many stores as codes were made.
    std::vector<std::uint16_t> next_;
    std::vector<std::uint32_t> used_;
};

}  // namespace title1
