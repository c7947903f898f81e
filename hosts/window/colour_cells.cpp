/*
 * Turns a frame's colours into cell numbers in passes: number the distinct colours, let those
 * already held claim their cells, give new ones the cells left, then match any remainder to the
 * nearest. The tables of colours and cells last from call to call, so each result builds on
 * earlier frames.
 */
#include "hosts/window/colour_cells.h"

#include <limits>

namespace title1 {
namespace {

// Compares the low three bytes only; the largest sum, 3 * 255 * 255 = 195075, fits an int.
int distanceSquared(std::uint32_t a, std::uint32_t b) {
    int sum = 0;
    for (int shift : {16, 8, 0}) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}

}  // namespace

std::vector<ColourCells::Store> ColourCells::assign(std::span<const std::uint32_t> rgb,
                                                    std::span<std::uint8_t> cells) {
    // The frame's colours, in the order they first appear, and each pixel's among them.
    std::unordered_map<std::uint32_t, int> seen;
    std::vector<std::uint32_t> colours;
    std::vector<int> which(rgb.size());
    std::uint32_t last = 0;
    int lastWhich = -1;
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        // A run of equal pixels costs one lookup. The test of lastWhich is for the first pixel,
        // which may be 0 like the starting value of last.
        if (lastWhich < 0 || rgb[i] != last) {
            const auto [at, added] = seen.try_emplace(rgb[i], static_cast<int>(colours.size()));
            if (added) colours.push_back(rgb[i]);
            last = rgb[i];
            lastWhich = at->second;
        }
        which[i] = lastWhich;
    }

    // Colours held keep their cells; the cells of every other colour are free to take.
    std::array<bool, cellCount> used{};
    std::vector<int> cellOfColour(colours.size(), -1);
    // This pass must finish before any cell is given out, or a new colour could take the cell of a
    // held one further down the list.
    for (std::size_t c = 0; c < colours.size(); ++c) {
        const auto held = cellOf_.find(colours[c]);
        if (held == cellOf_.end()) continue;
        cellOfColour[c] = held->second;
        used[static_cast<std::size_t>(held->second)] = true;
    }
    std::vector<Store> stores;
    int nextFree = 0;
    for (std::size_t c = 0; c < colours.size(); ++c) {
        if (cellOfColour[c] >= 0) continue;
        while (nextFree < cellCount && used[static_cast<std::size_t>(nextFree)]) ++nextFree;
        if (nextFree == cellCount) break;  // every cell shows a colour of this frame
        const auto cell = static_cast<std::size_t>(nextFree);
        // The old colour's entry must go, or a later frame would find it and use a cell that now
        // shows something else. A cell never given out has 0 in colours_, so without the check
        // black's entry could be erased.
        if (held_[cell]) cellOf_.erase(colours_[cell]);
        colours_[cell] = colours[c];
        held_[cell] = true;
        cellOf_[colours[c]] = nextFree;
        used[cell] = true;
        cellOfColour[c] = nextFree;
        stores.push_back({static_cast<std::uint8_t>(nextFree), colours[c]});
    }
    // Colours are left over only when all 256 cells are used, so nearestUsed has cells to choose
    // from.
    for (std::size_t c = 0; c < colours.size(); ++c) {
        if (cellOfColour[c] < 0) cellOfColour[c] = nearestUsed(colours[c], used);
    }
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        cells[i] = static_cast<std::uint8_t>(cellOfColour[static_cast<std::size_t>(which[i])]);
    }
    return stores;
}

std::uint8_t ColourCells::nearestUsed(std::uint32_t rgb,
                                      const std::array<bool, cellCount>& used) const {
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (int cell = 0; cell < cellCount; ++cell) {
        if (!used[static_cast<std::size_t>(cell)]) continue;
        const int distance = distanceSquared(rgb, colours_[static_cast<std::size_t>(cell)]);
        // On a tie the lowest cell number wins.
        if (distance < bestDistance) {
            best = cell;
            bestDistance = distance;
        }
    }
    return static_cast<std::uint8_t>(best);
}

}  // namespace title1
