// Reduction of a picture with more than 256 colours to 256, by median cut: the colours, each
// weighted by its pixels, are split into boxes, each time the box with the widest spread along
// its widest channel at the weighted median, until there are 256; each box's colour is the
// pixel-weighted mean of its colours. Every pixel takes its box's colour: no dithering, so
// flat areas stay flat. Deterministic: the same picture gives the same result.
#pragma once

#include <cstdint>
#include <span>

namespace title1 {

// Fills indices (one per pixel) and colours (up to 256, the rest black). Returns how many
// colours were used.
int reduceColours(std::span<const std::uint32_t> rgb, std::span<std::uint8_t> indices,
                  std::span<std::uint32_t, 256> colours);

}  // namespace title1
