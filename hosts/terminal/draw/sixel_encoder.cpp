#include "hosts/terminal/draw/sixel_encoder.h"

#include "hosts/terminal/draw/decimal.h"

#include <algorithm>
#include <stdexcept>

#include "platform/timing.h"

namespace title1 {
namespace {

constexpr int bandRows = 6;

unsigned percentOf(std::uint32_t level) {
    return (level * 100 + 127) / 255;
}

// `count` sixels of value `bits`: "!count" and the character where that is shorter.
void appendRun(std::string& out, std::uint8_t bits, unsigned count) {
    const char sixel = static_cast<char>('?' + bits);
    if (count >= 4) {
        out += '!';
        appendDecimal(out, count);
        out += sixel;
    } else {
        out.append(count, sixel);
    }
}

// The colours' places, found by a small open hash: a frame names a few hundred at most.
class ColourIndex {
  public:
    int find(std::uint32_t rgb, std::vector<std::uint32_t>& colours) {
        std::size_t slot = (rgb * 2654435761u) >> 22;
        for (;;) {
            Entry& entry = table_[slot];
            if (entry.index < 0) {
                entry.rgb = rgb;
                entry.index = static_cast<int>(colours.size());
                colours.push_back(rgb);
                used_.push_back(slot);
                return entry.index;
            }
            if (entry.rgb == rgb) return entry.index;
            slot = (slot + 1) % table_.size();
        }
    }
    bool full() const { return used_.size() * 2 >= table_.size(); }

  private:
    struct Entry {
        std::uint32_t rgb = 0;
        int index = -1;
    };
    std::vector<Entry> table_ = std::vector<Entry>(1024);
    std::vector<std::size_t> used_;
};

}  // namespace

void SixelEncoder::forget() {
    layout_.reset();
}

void SixelEncoder::encode(const SixelLayout& layout, std::span<const std::uint32_t> pixels,
                          CellEncoder& cells, std::string& out) {
    constexpr std::size_t count = static_cast<std::size_t>(screenWidth) * screenHeight;
    if (pixels.size() != count) throw std::invalid_argument("SixelEncoder: not a whole frame");
    const bool redraw = layout_ != layout;
    if (redraw) {
        cells.paintBlack(layout.screen, out);
        layout_ = layout;
        shown_.assign(count, 0);
    }
    changed_.assign(count, false);
    std::vector<bool> rowChanged(screenHeight, false);
    colours_.clear();
    ColourIndex index;
    bool tooManyColours = false;
    for (std::size_t p = 0; p < count; ++p) {
        if (!redraw && pixels[p] == shown_[p]) continue;
        changed_[p] = true;
        rowChanged[p / screenWidth] = true;
        if (!tooManyColours) index.find(pixels[p] & 0xFFFFFF, colours_);
        tooManyColours = tooManyColours || index.full();
    }
    if (tooManyColours) {
        // More than the index holds: every colour of the frame, found the slow way.
        colours_.clear();
        for (std::size_t p = 0; p < count; ++p)
            if (changed_[p] &&
                std::find(colours_.begin(), colours_.end(), pixels[p] & 0xFFFFFF) == colours_.end())
                colours_.push_back(pixels[p] & 0xFFFFFF);
    }
    if (colours_.empty()) return;
    std::sort(colours_.begin(), colours_.end());

    const int bands = (layout.height() + bandRows - 1) / bandRows;
    bandChanged_.assign(static_cast<std::size_t>(bands), false);
    for (int y = 0; y < screenHeight; ++y) {
        if (!rowChanged[static_cast<std::size_t>(y)]) continue;
        const int firstBand = y * layout.scaleY / bandRows;
        const int lastBand = ((y + 1) * layout.scaleY - 1) / bandRows;
        for (int band = firstBand; band <= lastBand && band < bands; ++band)
            bandChanged_[static_cast<std::size_t>(band)] = true;
    }
    for (std::size_t first = 0; first < colours_.size();
         first += static_cast<std::size_t>(registers_))
        encodeColours(layout, pixels, first,
                      std::min(colours_.size(), first + static_cast<std::size_t>(registers_)), out);
    std::copy(pixels.begin(), pixels.end(), shown_.begin());
}

void SixelEncoder::encodeColours(const SixelLayout& layout, std::span<const std::uint32_t> pixels,
                                 std::size_t firstColour, std::size_t lastColour,
                                 std::string& out) {
    const std::size_t colourCount = lastColour - firstColour;
    out += "\x1b[";
    appendDecimal(out, static_cast<unsigned>(layout.top + 1));
    out += ';';
    appendDecimal(out, static_cast<unsigned>(layout.left + 1));
    // Square pixels (9), the background left as it is (1); the image's size, pixels 1:1.
    out += "H\x1bP9;1;0q\"1;1;";
    appendDecimal(out, static_cast<unsigned>(layout.width()));
    out += ';';
    appendDecimal(out, static_cast<unsigned>(layout.height()));
    for (std::size_t c = 0; c < colourCount; ++c) {
        const std::uint32_t rgb = colours_[firstColour + c];
        out += '#';
        appendDecimal(out, static_cast<unsigned>(c));
        out += ";2;";
        appendDecimal(out, percentOf((rgb >> 16) & 0xFF));
        out += ';';
        appendDecimal(out, percentOf((rgb >> 8) & 0xFF));
        out += ';';
        appendDecimal(out, percentOf(rgb & 0xFF));
    }

    bits_.assign(colourCount * screenWidth, 0);
    std::vector<bool> inBand(colourCount, false);
    std::vector<std::size_t> bandColours;
    const int bands = static_cast<int>(bandChanged_.size());
    int pendingBandBreaks = 0;
    for (int band = 0; band < bands; ++band) {
        if (band > 0) ++pendingBandBreaks;
        if (!bandChanged_[static_cast<std::size_t>(band)]) continue;
        bandColours.clear();
        for (int k = 0; k < bandRows; ++k) {
            const int row = band * bandRows + k;
            if (row >= layout.height()) break;
            const int y = row / layout.scaleY;
            const std::size_t rowStart = static_cast<std::size_t>(y) * screenWidth;
            for (int x = 0; x < screenWidth; ++x) {
                const std::size_t p = rowStart + static_cast<std::size_t>(x);
                if (!changed_[p]) continue;
                const auto at = std::lower_bound(colours_.begin() + static_cast<long>(firstColour),
                                                 colours_.begin() + static_cast<long>(lastColour),
                                                 pixels[p] & 0xFFFFFF);
                if (at == colours_.begin() + static_cast<long>(lastColour) ||
                    *at != (pixels[p] & 0xFFFFFF))
                    continue;  // a colour of another image
                const std::size_t c = static_cast<std::size_t>(at - colours_.begin()) - firstColour;
                if (!inBand[c]) {
                    inBand[c] = true;
                    bandColours.push_back(c);
                }
                bits_[c * screenWidth + static_cast<std::size_t>(x)] |=
                    static_cast<std::uint8_t>(1 << k);
            }
        }
        if (bandColours.empty()) continue;
        out.append(static_cast<std::size_t>(pendingBandBreaks), '-');
        pendingBandBreaks = 0;
        std::sort(bandColours.begin(), bandColours.end());
        for (std::size_t i = 0; i < bandColours.size(); ++i) {
            const std::size_t c = bandColours[i];
            if (i > 0) out += '$';  // back to the band's start for the next colour
            out += '#';
            appendDecimal(out, static_cast<unsigned>(c));
            std::uint8_t* bits = bits_.data() + c * screenWidth;
            int last = screenWidth - 1;
            while (last >= 0 && bits[last] == 0) --last;
            for (int x = 0; x <= last;) {
                int end = x + 1;
                while (end <= last && bits[end] == bits[x]) ++end;
                appendRun(out, bits[x], static_cast<unsigned>((end - x) * layout.scaleX));
                x = end;
            }
            std::fill(bits, bits + screenWidth, 0);
            inBand[c] = false;
        }
    }
    out += "\x1b\\";
}

}  // namespace title1
