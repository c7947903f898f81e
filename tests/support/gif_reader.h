// Test support: a GIF file decoded with giflib (DGifSlurp) into what the tests look at: the
// header, the loop count, each frame's rectangle, delay, transparency and colour table, and the
// pictures a viewer sees, composited frame by frame.
#pragma once

#include <gif_lib.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace title1::recording_test {

// One frame as stored in the file, not yet composited. It owns copies of its colours and indices,
// so it stays valid after giflib has closed the file.
struct GifFrame {
    int left = 0, top = 0, width = 0, height = 0;
    // The delay, in hundredths of a second, and the disposal stay -1 when the frame has no
    // graphics control block.
    int delayCs = -1;
    int disposal = -1;
    // giflib's constant is -1, which no pixel index can equal, so a frame without transparency
    // needs no special case when drawn.
    int transparent = NO_TRANSPARENT_COLOR;
    bool localMap = false;
    int tableEntries = 0;                      // of the table in use
    // Entries from tableEntries on stay 0 and are not part of the table; compare an index with
    // tableEntries before trusting the colour.
    std::array<std::uint32_t, 256> colours{};  // the table in use, 0x00RRGGBB
    std::vector<std::uint8_t> indices;         // width * height
};

struct DecodedGif {
    // Set only after everything has been read. After a failure the other fields may be partly
    // filled, the version among them.
    bool ok = false;
    std::string version;  // "GIF89a"
    int width = 0, height = 0;
    int globalEntries = 0;         // the global colour table's size
    std::optional<int> loopCount;  // from the NETSCAPE2.0 block
    std::vector<GifFrame> frames;

    int totalDelayCs() const {
        int total = 0;
        for (const GifFrame& frame : frames) total += frame.delayCs;
        return total;
    }
};

inline DecodedGif decodeGif(const std::string& path) {
    DecodedGif decoded;
    std::ifstream in(path, std::ios::binary);
    char header[6] = {};
    in.read(header, 6);
    // The version comes straight from the first six bytes, so it is available even if giflib then
    // rejects the file.
    decoded.version.assign(header, 6);
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr) {
        ADD_FAILURE() << path << ": " << GifErrorString(error);
        return decoded;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        // The error must be read before the close, which frees gif.
        ADD_FAILURE() << path << ": " << GifErrorString(gif->Error);
        DGifCloseFile(gif, &error);
        return decoded;
    }
    decoded.width = gif->SWidth;
    decoded.height = gif->SHeight;
    decoded.globalEntries = gif->SColorMap != nullptr ? gif->SColorMap->ColorCount : 0;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        // The loop count takes two neighbouring blocks, the application name and then its data, so
        // blocks are examined in pairs and the bound stops one short of the end.
        for (int b = 0; b + 1 < image.ExtensionBlockCount; ++b) {
            const ExtensionBlock& app = image.ExtensionBlocks[b];
            const ExtensionBlock& sub = image.ExtensionBlocks[b + 1];
            if (app.Function == APPLICATION_EXT_FUNC_CODE && app.ByteCount == 11 &&
                std::string(reinterpret_cast<const char*>(app.Bytes), 11) == "NETSCAPE2.0" &&
                sub.ByteCount == 3 && sub.Bytes[0] == 1) {
                // The count is stored low byte first: data bytes 1, 44, 1 give 44 + 256 = 300. If
                // several such blocks occur, the last one read wins.
                decoded.loopCount = sub.Bytes[1] | (sub.Bytes[2] << 8);
            }
        }
        GifFrame frame;
        frame.left = image.ImageDesc.Left;
        frame.top = image.ImageDesc.Top;
        frame.width = image.ImageDesc.Width;
        frame.height = image.ImageDesc.Height;
        GraphicsControlBlock control{};
        // The call succeeds only if the frame has a graphics control block; otherwise the defaults
        // stay.
        if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) {
            frame.delayCs = control.DelayTime;
            frame.disposal = control.DisposalMode;
            frame.transparent = control.TransparentColor;
        }
        frame.localMap = image.ImageDesc.ColorMap != nullptr;
        // A frame's own table replaces the global one. If both are absent the table has 0 entries,
        // and drawing any pixel that is not transparent fails the test.
        const ColorMapObject* map = frame.localMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        frame.tableEntries = map != nullptr ? map->ColorCount : 0;
        for (int c = 0; map != nullptr && c < map->ColorCount && c < 256; ++c) {
            frame.colours[c] = (std::uint32_t{map->Colors[c].Red} << 16) |
                               (std::uint32_t{map->Colors[c].Green} << 8) | map->Colors[c].Blue;
        }
        // Copied because the close below frees the raster.
        frame.indices.assign(image.RasterBits, image.RasterBits + frame.width * frame.height);
        decoded.frames.push_back(std::move(frame));
    }
    DGifCloseFile(gif, &error);
    decoded.ok = true;
    return decoded;
}

// The picture a viewer sees, one frame after another ("do not dispose" frames only).
class GifCanvas {
  public:
    // The canvas starts as zeros, so pixels that no frame has covered read as black.
    GifCanvas(int width, int height) : width_(width), pixels_(std::size_t(width) * height) {}

    // Fails the test for an index past the frame's colour table.
    void draw(const GifFrame& frame) {
        // The -1 that means no transparency passes this check.
        if (frame.transparent >= frame.tableEntries) {
            ADD_FAILURE() << "transparent index " << frame.transparent << " past a table of "
                          << frame.tableEntries;
        }
        for (int y = 0; y < frame.height; ++y) {
            for (int x = 0; x < frame.width; ++x) {
                const std::uint8_t index = frame.indices[std::size_t(y) * frame.width + x];
                // A transparent pixel keeps what earlier frames put there, which is how partial
                // frames build on the picture.
                if (index == frame.transparent) continue;
                if (index >= frame.tableEntries) {
                    ADD_FAILURE() << "index " << int(index) << " past a table of "
                                  << frame.tableEntries;
                    // Stops at the first bad index, so a broken frame reports one failure instead
                    // of one per pixel; pixels drawn before it remain.
                    return;
                }
                // The frame's offset moves it into place, so its rectangle must lie within the
                // canvas.
                pixels_[std::size_t(frame.top + y) * width_ + frame.left + x] =
                    frame.colours[index];
            }
        }
    }
    std::uint32_t at(int x, int y) const { return pixels_[std::size_t(y) * width_ + x]; }

  private:
    int width_;
    std::vector<std::uint32_t> pixels_;
};

}  // namespace title1::recording_test
