/*
 * Compresses palette indices to GIF's LZW codes in one pass, growing the longest string already in
 * the table and emitting its code when the next index no longer extends it. BitWriter packs the
 * codes into the caller's vector. The string table outlives a call so that it is allocated once,
 * and each call must leave it all zero for the next.
 */
#include "record/encode/gif_lzw.h"

namespace title1 {
namespace {

constexpr int maxCodeBits = 12;
constexpr int codeLimit = 1 << maxCodeBits;

// Codes packed least significant bit first.
class BitWriter {
  public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    void put(int code, int bits) {
        // At most 7 bits wait here between calls, so a 12-bit code brings it to 19 at most.
        pending_ |= std::uint64_t(code) << pendingBits_;
        pendingBits_ += bits;
        while (pendingBits_ >= 8) {
            out_.push_back(static_cast<std::uint8_t>(pending_));
            pending_ >>= 8;
            pendingBits_ -= 8;
        }
    }
    void flush() {
        if (pendingBits_ > 0) out_.push_back(static_cast<std::uint8_t>(pending_));
    }

  private:
    std::vector<std::uint8_t>& out_;
    std::uint64_t pending_ = 0;
    int pendingBits_ = 0;
};

}  // namespace

// The highest slot is 4095 << 8 | 255, the last of these 1,048,576 entries.
LzwCompressor::LzwCompressor() : next_(std::size_t{codeLimit} << 8, 0) {
    used_.reserve(codeLimit);
}

bool LzwCompressor::compress(std::span<const std::uint8_t> indices, int minCodeSize,
                             std::vector<std::uint8_t>& out, std::size_t sizeLimit) {
    out.clear();
    BitWriter bits(out);
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    int width = minCodeSize + 1;
    int nextCode = endCode + 1;
    auto clearTable = [&] {
        for (std::uint32_t slot : used_) next_[slot] = 0;
        used_.clear();
    };
    bits.put(clearCode, width);
    if (indices.empty()) {
        bits.put(endCode, width);
        bits.flush();
        return out.size() < sizeLimit;
    }

    std::uint32_t string = indices[0];  // the code of the string matched so far
    for (std::size_t i = 1; i < indices.size(); ++i) {
        const std::uint32_t slot = string << minCodeSize | indices[i];
        if (next_[slot] != 0) {
            string = next_[slot];
            continue;
        }
        bits.put(static_cast<int>(string), width);
        // Whole bytes alone are counted here; the return at the end also counts the flushed one.
        // The table is emptied on this way out too.
        if (out.size() >= sizeLimit) {
            clearTable();
            return false;
        }
        if (nextCode == codeLimit) {
            // The width is 12 by now. The string that did not match gets no entry, as a decoder
            // makes none from the first code after a clear.
            bits.put(clearCode, width);
            clearTable();
            width = minCodeSize + 1;
            nextCode = endCode + 1;
        } else {
            // The decoder makes this entry when it reads the next code, and widens its codes
            // once the next free one no longer fits.
            if (nextCode == 1 << width) ++width;
            next_[slot] = static_cast<std::uint16_t>(nextCode++);
            used_.push_back(slot);
        }
        string = indices[i];
    }
    bits.put(static_cast<int>(string), width);
    // With minCodeSize 2 and nextCode 8, the end code takes 4 bits, not 3.
    if (nextCode < codeLimit && nextCode == 1 << width) ++width;  // the decoder's last entry
    bits.put(endCode, width);
    bits.flush();
    clearTable();
    return out.size() < sizeLimit;
}

}  // namespace title1
