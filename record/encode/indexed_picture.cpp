#include "record/encode/indexed_picture.h"

#include "record/encode/colour_reduction.h"

namespace title1 {
namespace {

// Open addressing over 24-bit colours; twice the 256 it may hold keeps the probes short.
class ColourIndex {
  public:
    ColourIndex() { keys_.fill(empty); }
    // The colour's index, adding it when new; -1 when it would be the 257th.
    int find(std::uint32_t rgb, std::array<std::uint32_t, 256>& colours) {
        std::uint32_t slot = (rgb * 2654435761u) >> (32 - slotBits);
        while (keys_[slot] != empty) {
            if (keys_[slot] == rgb) return values_[slot];
            slot = (slot + 1) & (slotCount - 1);
        }
        if (count_ == 256) return -1;
        keys_[slot] = rgb;
        values_[slot] = static_cast<std::uint8_t>(count_);
        colours[count_] = rgb;
        return count_++;
    }

  private:
    static constexpr int slotBits = 9;
    static constexpr std::uint32_t slotCount = 1u << slotBits;
    static constexpr std::uint32_t empty = 0xffffffff;  // no 0x00RRGGBB colour
    std::array<std::uint32_t, slotCount> keys_;
    std::array<std::uint8_t, slotCount> values_{};
    int count_ = 0;
};

// Indexes the distinct colours in the order they first appear; false when there are more
// than 256.
bool indexDistinctColours(const std::array<std::uint32_t, screenPixels>& rgb, IndexedPicture& out) {
    ColourIndex index;
    out.colours.fill(0);
    std::uint32_t last = 0xffffffff;
    int lastIndex = 0;
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        if (rgb[i] != last) {
            lastIndex = index.find(rgb[i], out.colours);
            if (lastIndex < 0) return false;
            last = rgb[i];
        }
        out.indices[i] = static_cast<std::uint8_t>(lastIndex);
    }
    return true;
}

}  // namespace

void indexFrame(const Frame& frame, IndexedPicture& out) {
    out.reduced = false;
    if (!frame.paletteChangedDuringScan) {
        out.indices = frame.attributes;
        for (int i = 0; i < 256; ++i) out.colours[i] = toRgb888(frame.palette[i]);
        out.shown = frame.rgb;
        return;
    }
    if (indexDistinctColours(frame.rgb, out)) {
        out.shown = frame.rgb;
        return;
    }
    reduceColours(frame.rgb, out.indices, out.colours);
    for (std::size_t i = 0; i < out.shown.size(); ++i) out.shown[i] = out.colours[out.indices[i]];
    out.reduced = true;
}

}  // namespace title1
