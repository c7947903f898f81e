// Fuzzing support: an input's first byte seeds how the rest is cut into reads, so that the
// corpus holds the terminal's bytes as they are, and one input stands for many cuttings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace title1::fuzzing {

class Chunks {
  public:
    Chunks(const std::uint8_t* bytes, std::size_t size)
        : rest_(size > 0 ? std::span(bytes + 1, size - 1) : std::span<const std::uint8_t>{}),
          state_(0x9E3779B9u ^ (size > 0 ? bytes[0] : 0u)) {}

    // The bytes not cut yet: all of them before the first next().
    std::span<const std::uint8_t> rest() const { return rest_; }

    // The next read: 1 to 16 bytes, now and then up to 256; empty when all are taken.
    std::span<const std::uint8_t> next() {
        const std::uint32_t roll = random();
        std::size_t size = roll % 8 == 0 ? 1 + roll / 8 % 256 : 1 + roll / 8 % 16;
        if (size > rest_.size()) size = rest_.size();
        const auto read = rest_.first(size);
        rest_ = rest_.subspan(size);
        return read;
    }

    // A number from the same sequence, for the gaps between reads.
    std::uint32_t random() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

  private:
    std::span<const std::uint8_t> rest_;
    std::uint32_t state_;
};

}  // namespace title1::fuzzing
