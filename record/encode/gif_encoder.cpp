#include "record/encode/gif_encoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <bitset>
#include <string>
#include <vector>

namespace title1 {
namespace {

constexpr int maxDelayCs = 65535;  // a 16-bit field

int writeBytes(GifFileType* gif, const GifByteType* data, int size) {
    static_cast<OutputFile*>(gif->UserData)->write(data, static_cast<std::size_t>(size));
    return size;
}

struct ColourMap {
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    explicit ColourMap(const std::array<std::uint32_t, 256>& colours) {
        for (int i = 0; i < 256; ++i) {
            map->Colors[i] = {static_cast<GifByteType>(colours[i] >> 16),
                              static_cast<GifByteType>(colours[i] >> 8),
                              static_cast<GifByteType>(colours[i])};
        }
    }
    ~ColourMap() { GifFreeMapObject(map); }
    ColourMap(const ColourMap&) = delete;
    ColourMap& operator=(const ColourMap&) = delete;
};

using IndexSet = std::bitset<256>;

int lowestMissing(const IndexSet& set) {
    for (int i = 0; i < 256; ++i) {
        if (!set[i]) return i;
    }
    return NO_TRANSPARENT_COLOR;
}

}  // namespace

GifEncoder::GifEncoder(OutputFile& file, PictureScale scale) : file_(file), scale_(scale) {}

GifEncoder::~GifEncoder() {
    if (gif_ != nullptr) EGifCloseFile(gif_, nullptr);
}

bool GifEncoder::check(int gifResult) {
    if (gifResult == GIF_ERROR) {
        const char* cause = GifErrorString(gif_ != nullptr ? gif_->Error : 0);
        file_.fail(std::string("GIF encoder: ") + (cause != nullptr ? cause : "failed"));
    }
    return gifResult != GIF_ERROR;
}

void GifEncoder::start(const IndexedPicture& first) {
    int error = 0;
    gif_ = EGifOpen(&file_, writeBytes, &error);
    if (gif_ == nullptr) {
        file_.fail(std::string("GIF encoder: ") + GifErrorString(error));
        return;
    }
    EGifSetGifVersion(gif_, true);  // else the header says GIF87a
    globalColours_ = first.colours;
    const ColourMap global(globalColours_);
    check(EGifPutScreenDesc(gif_, scale_.width(), scale_.height(), 8, 0, global.map));
    static const GifByteType application[11] = {'N', 'E', 'T', 'S', 'C', 'A',
                                                'P', 'E', '2', '.', '0'};
    static const GifByteType loopForever[3] = {1, 0, 0};  // sub-block 1, count 0 (little-endian)
    check(EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE));
    check(EGifPutExtensionBlock(gif_, sizeof application, application));
    check(EGifPutExtensionBlock(gif_, sizeof loopForever, loopForever));
    check(EGifPutExtensionTrailer(gif_));
}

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
    if (gif_ == nullptr && framesWritten_ == 0) start(picture);
    if (gif_ == nullptr || file_.failed()) return;
    // A delay too long for one frame goes on in one-pixel frames that change nothing.
    writeFrame(picture, std::min(delayCs, maxDelayCs));
    for (int rest = delayCs - maxDelayCs; rest > 0; rest -= maxDelayCs) {
        writeFrame(picture, std::min(rest, maxDelayCs));
    }
}

void GifEncoder::writeFrame(const IndexedPicture& picture, int delayCs) {
    const bool first = framesWritten_ == 0;
    const Rectangle r =
        first ? Rectangle{0, 0, screenWidth, screenHeight} : changedRectangle(picture);
    auto changed = [&](int i) { return first || picture.shown[i] != previous_[i]; };

    // The indices written; transparency needs one of the 256 left over.
    IndexSet used;
    for (int y = r.top; y < r.top + r.height; ++y) {
        for (int x = r.left; x < r.left + r.width; ++x) {
            const int i = y * screenWidth + x;
            if (changed(i)) used.set(picture.indices[i]);
        }
    }
    const bool transparency = !first && used.count() < 256 && r.width * r.height > 1;
    if (!transparency) {
        for (int y = r.top; y < r.top + r.height; ++y) {
            for (int x = r.left; x < r.left + r.width; ++x) {
                used.set(picture.indices[y * screenWidth + x]);
            }
        }
    }

    // Each written index as an entry of the global table with the same colour, if all have one.
    std::array<std::uint8_t, 256> entry{};
    bool global = true;
    for (int i = 0; i < 256 && global; ++i) {
        if (!used[i]) continue;
        const std::uint32_t colour = picture.colours[i];
        const auto found = globalColours_[i] == colour
                               ? globalColours_.begin() + i
                               : std::find(globalColours_.begin(), globalColours_.end(), colour);
        global = found != globalColours_.end();
        if (global) entry[i] = static_cast<std::uint8_t>(found - globalColours_.begin());
    }
    IndexSet written;
    for (int i = 0; i < 256; ++i) {
        if (!global) entry[i] = static_cast<std::uint8_t>(i);
        if (used[i]) written.set(entry[i]);
    }
    const int transparent = transparency ? lowestMissing(written) : NO_TRANSPARENT_COLOR;

    const GraphicsControlBlock control{DISPOSE_DO_NOT, false, delayCs, transparent};
    GifByteType extension[4];
    const std::size_t extensionBytes = EGifGCBToExtension(&control, extension);
    check(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extensionBytes),
                           extension));
    const ColourMap local(picture.colours);
    check(EGifPutImageDesc(gif_, r.left * scale_.across, r.top * scale_.down,
                           r.width * scale_.across, r.height * scale_.down, false,
                           global ? nullptr : local.map));
    std::vector<GifByteType> row(r.width), wide(static_cast<std::size_t>(r.width) * scale_.across);
    for (int y = r.top; y < r.top + r.height && !file_.failed(); ++y) {
        for (int x = 0; x < r.width; ++x) {
            const int i = y * screenWidth + r.left + x;
            const bool keep = transparent != NO_TRANSPARENT_COLOR && !changed(i);
            row[x] = keep ? static_cast<GifByteType>(transparent) : entry[picture.indices[i]];
        }
        widenRow(std::span<const GifByteType>(row), scale_.across, wide.data());
        for (int i = 0; i < scale_.down; ++i) {
            if (!check(EGifPutLine(gif_, wide.data(), static_cast<int>(wide.size())))) return;
        }
    }
    // giflib keeps a copy of the local table and drops it unfreed when the next frame has
    // none; it is written by now, so free it here.
    if (gif_->Image.ColorMap != nullptr) {
        GifFreeMapObject(gif_->Image.ColorMap);
        gif_->Image.ColorMap = nullptr;
    }
    for (int y = r.top; y < r.top + r.height; ++y) {
        const auto begin = picture.shown.begin() + y * screenWidth + r.left;
        std::copy(begin, begin + r.width, previous_.begin() + y * screenWidth + r.left);
    }
    ++framesWritten_;
}

void GifEncoder::finish() {
    if (gif_ == nullptr) {
        file_.fail("no picture to record");
        return;
    }
    int error = 0;
    if (EGifCloseFile(gif_, &error) == GIF_ERROR) {
        file_.fail(std::string("GIF encoder: ") + GifErrorString(error));
    }
    gif_ = nullptr;
}

}  // namespace title1
