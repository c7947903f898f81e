/*
 * Turns a sequence of indexed pictures into compressed GIF frames held in memory, and writes them
 * in one go at the end. For each picture, addFrame() finds the changed rectangle, lets
 * chooseTable() map picture indices to table entries, tries several ways of writing the unchanged
 * pixels and keeps the smallest result. previous_ holds what the viewer sees and is updated last,
 * since the steps before compare against it. Global colours keep their index once given, because
 * frames already compressed refer to it.
 */
#include "record/encode/gif_encoder.h"

#include <algorithm>
#include <bit>
#include <bitset>

namespace title1 {
namespace {

constexpr int maxDelayCs = 65535;  // a 16-bit field

// The LZW code size for indices up to highest: at least 2, as the format asks.
int codeSizeFor(int highest) {
    // An index up to 5 needs 3 bits and one up to 255 needs 8; 0 to 3 all give 2.
    return std::max(2, static_cast<int>(std::bit_width(static_cast<unsigned>(highest))));
}

}  // namespace

// The file is held by reference, so it must outlive the encoder's last call.
GifEncoder::GifEncoder(OutputFile& file, PictureScale scale) : file_(file), scale_(scale) {}

// Callers make sure that a new colour fits: a 257th would wrap to 0 in the 8-bit index.
// chooseTable() counts the missing colours before it adds the first.
int GifEncoder::globalIndex(std::uint32_t colour) {
    const auto found = globalIndexOf_.find(colour);
    if (found != globalIndexOf_.end()) return found->second;
    const int index = static_cast<int>(globalColours_.size());
    globalColours_.push_back(colour);
    globalIndexOf_.emplace(colour, static_cast<std::uint8_t>(index));
    return index;
}

// The bounds start inverted so that the first differing row sets them. Changes at (10, 3) and (4,
// 7) give left 4, top 3, width 7 and height 5. The two scans along a row need no bound, because a
// row without a difference has been skipped.
GifEncoder::Rectangle GifEncoder::changedRectangle(const IndexedPicture& picture) const {
    int left = screenWidth, right = -1, top = screenHeight, bottom = -1;
    for (int y = 0; y < screenHeight; ++y) {
        const std::uint32_t* now = &picture.shown[y * screenWidth];
        const std::uint32_t* before = &previous_[y * screenWidth];
        if (std::equal(now, now + screenWidth, before)) continue;
        top = std::min(top, y);
        bottom = y;
        int x = 0;
        while (now[x] == before[x]) ++x;
        left = std::min(left, x);
        x = screenWidth - 1;
        while (now[x] == before[x]) --x;
        right = std::max(right, x);
    }
    if (bottom < 0) return {0, 0, 1, 1};  // nothing changed: a one-pixel frame keeps the timing
    return {left, top, right - left + 1, bottom - top + 1};
}

void GifEncoder::add(const IndexedPicture& picture, int delayCs) {
    if (file_.failed()) return;
    // A delay too long for one frame goes on in one-pixel frames that change nothing.
    addFrame(picture, std::min(delayCs, maxDelayCs));
    // A delay of 70000 becomes frames of 65535 and 4465. The first call has updated previous_, so
    // the later ones find no change.
    for (int rest = delayCs - maxDelayCs; rest > 0; rest -= maxDelayCs) {
        addFrame(picture, std::min(rest, maxDelayCs));
    }
}

GifEncoder::TableChoice GifEncoder::chooseTable(const IndexedPicture& picture, const Rectangle& r,
                                                bool first) {
    // The picture's indices in the rectangle, by whether their pixels change.
    std::bitset<256> inChanged, inUnchanged;
    std::array<int, 256> unchangedPixels{};
    changed_.clear();
    for (int y = r.top; y < r.top + r.height; ++y) {
        for (int x = r.left; x < r.left + r.width; ++x) {
            const int i = y * screenWidth + x;
            const std::uint8_t index = picture.indices[i];
            const bool change = first || picture.shown[i] != previous_[i];
            // Row by row within the rectangle, the same order in which addFrame() fills entries_,
            // so that one position serves both.
            changed_.push_back(change ? 1 : 0);
            if (change) {
                inChanged.set(index);
            } else {
                inUnchanged.set(index);
                ++unchangedPixels[index];
            }
        }
    }

    // The global table if it has (or takes) every colour a changed pixel writes, and the
    // unchanged pixels missing from it can be transparent; else the picture's own colours.
    TableChoice table;
    table.entry.fill(-1);
    std::vector<std::uint32_t> missing;
    for (int i = 0; i < 256; ++i) {
        if (inChanged[i] && !globalIndexOf_.contains(picture.colours[i])) {
            missing.push_back(picture.colours[i]);
        }
    }
    // Several picture indices may have the same colour, so duplicates go before counting. With 250
    // global colours, 6 missing ones still fit and 7 send the frame to a local table with nothing
    // added.
    std::sort(missing.begin(), missing.end());
    missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
    table.global = globalColours_.size() + missing.size() <= 256;
    for (int i = 0; i < 256 && table.global; ++i) {
        if (inChanged[i]) table.entry[i] = globalIndex(picture.colours[i]);
    }
    bool allInTable = true;
    std::bitset<256> written;
    // Unchanged pixels only look up a colour and never add one. This runs after the changed
    // colours have gone in, so it finds those too.
    for (int i = 0; i < 256 && table.global; ++i) {
        if (inUnchanged[i] && table.entry[i] < 0) {
            const auto found = globalIndexOf_.find(picture.colours[i]);
            if (found != globalIndexOf_.end()) table.entry[i] = found->second;
        }
        allInTable = allInTable && (!inUnchanged[i] || table.entry[i] >= 0);
        if (inChanged[i]) written.set(table.entry[i]);
    }
    // A colour without an entry can only be shown by a transparent pixel, which needs an index no
    // changed pixel writes. If all 256 are written, the picture's own colours are used, each index
    // standing for itself.
    if (!table.global || (!allInTable && written.all())) {
        table.global = false;
        allInTable = true;
        written.reset();
        for (int i = 0; i < 256; ++i) {
            table.entry[i] = i;
            if (inChanged[i]) written.set(i);
        }
    }

    for (int i = 0; i < 256; ++i) {
        if (inChanged[i]) table.highestWritten = std::max(table.highestWritten, table.entry[i]);
        if (inChanged[i] || inUnchanged[i]) {
            table.highestAll = std::max(table.highestAll, table.entry[i]);
        }
    }
    table.opaque = allInTable;
    // The transparent index: one no changed pixel writes, if possible below the code size the
    // written ones need; of those the one most unchanged pixels have, which then are the same
    // index whether transparent or not.
    if (first || written.all()) return table;
    std::array<int, 256> pixelsOfEntry{};
    for (int i = 0; i < 256; ++i) {
        if (inUnchanged[i] && table.entry[i] >= 0) {
            // Summed, because several picture indices can share one global entry.
            pixelsOfEntry[table.entry[i]] += unchangedPixels[i];
        }
    }
    // If the highest written entry is 5, the code size is 3 and entries 0 to 7 are considered
    // first. Only if all of those are written does a second pass look at all 256, where one must
    // be free. Ties keep the lowest entry.
    for (int limit = 1 << codeSizeFor(table.highestWritten); table.transparent < 0; limit = 256) {
        for (int e = 0; e < limit; ++e) {
            if (written[e]) continue;
            if (table.transparent < 0 || pixelsOfEntry[e] > pixelsOfEntry[table.transparent]) {
                table.transparent = e;
            }
        }
    }
    return table;
}

void GifEncoder::addFrame(const IndexedPicture& picture, int delayCs) {
    const bool first = images_.empty();
    // The first frame covers the whole screen even where it equals the initial zeros of previous_,
    // since the viewer has seen nothing yet.
    const Rectangle r =
        first ? Rectangle{0, 0, screenWidth, screenHeight} : changedRectangle(picture);
    const TableChoice table = chooseTable(picture, r, first);

    entries_.clear();
    for (int y = r.top; y < r.top + r.height; ++y) {
        for (int x = r.left; x < r.left + r.width; ++x) {
            entries_.push_back(
                static_cast<std::int16_t>(table.entry[picture.indices[y * screenWidth + x]]));
        }
    }
    const FramePixels frame{r.width, r.height, entries_, changed_};

    GifImage image;
    image.left = r.left * scale_.across;
    image.top = r.top * scale_.down;
    image.width = r.width * scale_.across;
    image.height = r.height * scale_.down;
    image.delayCs = delayCs;
    // The ways worth trying, each compressed at screen resolution, where the ranking is the
    // same but for a few bytes in a few frames at a fraction of the work; the smallest is
    // then compressed at the output scale.
    std::vector<UnchangedPixels> ways;
    // At least one way is always added: chooseTable() leaves a colour without an entry only when
    // it can also give a transparent index.
    if (table.opaque) ways.push_back(UnchangedPixels::opaque);
    if (table.transparent >= 0) {
        ways.insert(ways.end(), {UnchangedPixels::transparent, UnchangedPixels::afterChanges,
                                 UnchangedPixels::touchingChanges});
    }
    auto codeSizeOf = [&](UnchangedPixels way) {
        return codeSizeFor(way == UnchangedPixels::opaque
                               ? table.highestAll
                               : std::max(table.highestWritten, table.transparent));
    };
    candidate_.resize(entries_.size());
    UnchangedPixels chosen = ways.front();
    for (UnchangedPixels way : ways) {
        writeFramePixels(frame, way, table.transparent, 1 << codeSizeOf(way), candidate_);
        const bool tried = !image.data.empty();
        // best_ may still hold an earlier frame's pixels, so it is compared only once a way of
        // this frame has been kept.
        if (tried && candidate_ == best_) continue;  // the same pixels compress the same
        const std::size_t sizeLimit = tried ? image.data.size() : SIZE_MAX;
        if (!lzw_.compress(candidate_, codeSizeOf(way), compressed_, sizeLimit)) continue;
        std::swap(image.data, compressed_);
        std::swap(best_, candidate_);
        // After the swap candidate_ is the former best_, perhaps sized for another frame's
        // rectangle.
        candidate_.resize(entries_.size());
        chosen = way;
    }
    image.minCodeSize = codeSizeOf(chosen);
    image.transparent = chosen == UnchangedPixels::opaque ? gifNoTransparency : table.transparent;
    // At scale 1 by 1 the winning data is already the final data.
    if (scale_.across > 1 || scale_.down > 1) {
        scaleBest(r);
        lzw_.compress(scaled_, image.minCodeSize, image.data);
    }

    // Table entries the frame refers to, the transparent one included.
    const int highestEntry = image.transparent == gifNoTransparency
                                 ? table.highestAll
                                 : std::max(table.highestAll, image.transparent);
    if (table.global) {
        // Counts the transparent index too, even one past the last colour, so that finish() can
        // make the table long enough.
        globalEntriesUsed_ = std::max(globalEntriesUsed_, highestEntry + 1);
    } else {
        // Highest entry 9 means 10 entries, rounded up to 16 from the picture's own colours.
        image.localColours.assign(picture.colours.begin(),
                                  picture.colours.begin() + gifTableEntries(highestEntry + 1));
    }
    images_.push_back(std::move(image));
    // Pixels outside the rectangle already equal previous_, so copying the rectangle is enough.
    for (int y = r.top; y < r.top + r.height; ++y) {
        const auto begin = picture.shown.begin() + y * screenWidth + r.left;
        std::copy(begin, begin + r.width, previous_.begin() + y * screenWidth + r.left);
    }
}

// Each row is widened once and then copied for the remaining output rows: a 3 by 2 rectangle at 2
// across and 3 down gives rows of 6 and 36 bytes in all.
void GifEncoder::scaleBest(const Rectangle& r) {
    const std::size_t wide = static_cast<std::size_t>(r.width) * scale_.across;
    scaled_.resize(wide * r.height * scale_.down);
    std::uint8_t* out = scaled_.data();
    for (int y = 0; y < r.height; ++y) {
        const std::span<const std::uint8_t> row(best_.data() + std::size_t(y) * r.width,
                                                static_cast<std::size_t>(r.width));
        widenRow(row, scale_.across, out);
        for (int d = 1; d < scale_.down; ++d) std::copy(out, out + wide, out + d * wide);
        out += wide * scale_.down;
    }
}

void GifEncoder::finish() {
    if (images_.empty()) {
        file_.fail("no picture to record");
        return;
    }
    std::vector<std::uint32_t> global = globalColours_;
    // A transparent index can lie past the real colours: with 4 colours all written it may be 4,
    // so a black fifth entry is added and the header rounds the table up to 8.
    global.resize(std::max<std::size_t>(global.size(), globalEntriesUsed_), 0);
    GifBytes out;
    putGifHeader(out, scale_.width(), scale_.height(), global);
    putGifLoopForever(out);
    for (const GifImage& image : images_) putGifImage(out, image);
    putGifTrailer(out);
    file_.write(out.data(), out.size());
}

}  // namespace title1
